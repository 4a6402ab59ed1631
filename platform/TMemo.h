#pragma once

#include "TStrings.h"

#include <QWidget>

// A multi-line text control that the program uses only as a list of lines.
// It is never shown, so it keeps its lines and draws nothing: every line of
// Lines is a whole line of text, never wrapped into several.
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
