#pragma once

#include "TStrings.h"

#include <QWidget>

// A multi-line text control that the program uses only as a list of lines,
// Lines. It is never shown and draws nothing. As a control that takes the
// keyboard focus it keeps its place (0 and 1) in the stored form's tab order,
// where a hidden control is passed over.
class TMemo : public QWidget {
    Q_OBJECT

public:
    explicit TMemo(QWidget* Parent = nullptr) : QWidget(Parent) {
        setFocusPolicy(Qt::StrongFocus);
        setVisible(false);
    }

    // Afterwards Lines holds no line.
    void Clear() { Lines.Clear(); }

    TStrings Lines;
};
