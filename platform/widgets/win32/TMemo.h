#pragma once

#include "TForm.h"
#include "TMemoStrings.h"

// A multi-line text control that the program uses only as a list of lines,
// Lines (TMemoStrings.h). It is never shown, so it needs no window of the
// system's: it is the list alone, owned by its form, with the bounds that the
// stored form gives it, which its form's extent leaves out as it leaves out
// every hidden control.
class TMemo : public TObject {
public:
    TMemo(TWinControl& Parent, const TBounds& Bounds) : Lines(Parent), bounds_(Bounds) {}

    const TBounds& Bounds() const { return bounds_; }

    // Afterwards Lines holds no line.
    void Clear() { Lines.Clear(); }

    TMemoStrings Lines;

private:
    TBounds bounds_;
};
