#pragma once

#include "TForm.h"

#include <string>

// A single-line edit box of the system's own (EDIT), a tab stop, whose text
// is a path or other UTF-8 text.
class TEdit : public TControl {
public:
    TEdit(TWinControl& Parent, const TBounds& Bounds);

    void SetText(const std::string& Value);
    std::string Text() const;
};
