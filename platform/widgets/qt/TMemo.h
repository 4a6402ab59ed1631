#pragma once

#include "TMemoStrings.h"

#include <QWidget>

// A multi-line text control that the program uses only as a list of lines,
// Lines (TMemoStrings.h). It is never shown, draws nothing, takes no keyboard
// focus and is not offered to assistive technology (its form leaves hidden
// controls out); it keeps its place (0 and 1) in the stored form's tab order,
// where Tab passes over it, and its stored bounds.
class TMemo : public QWidget {
    Q_OBJECT

public:
    explicit TMemo(QWidget* Parent = nullptr) : QWidget(Parent) {
        setFocusPolicy(Qt::NoFocus);
        setVisible(false);
    }

    // Afterwards Lines holds no line.
    void Clear() { Lines.Clear(); }

    TMemoStrings Lines{*this};
};
