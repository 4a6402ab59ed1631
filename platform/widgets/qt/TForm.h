#pragma once

#include "FirstActivation.h"
#include "TObject.h"

#include <QWidget>

#include <string>

class QEvent;

// A top-level window of the program. To assistive technology it is a window
// whose children are the controls it shows: a hidden control, such as a line
// buffer, is not offered. It cannot be made smaller than the extent of the
// controls it shows, as they stand when it is first shown, so that shrinking
// it never hides one. Its first activation runs the handler that
// SetOnActivate gives it (FirstActivation.h).
class TForm : public QWidget, public FirstActivation {
    Q_OBJECT

public:
    explicit TForm(TWinControl* Parent = nullptr);

    // The form's name, as the framework names a form after its variable;
    // its object name.
    void SetName(const std::string& Name) { setObjectName(QString::fromStdString(Name)); }

    // Places the window's top left corner at Left, Top on the screen.
    void SetPosition(int Left, int Top) { move(Left, Top); }

    // Closes the window; closing the main window ends the program once the
    // running handler has returned to the event loop.
    void Close() { close(); }

    // The size that shows every control that is not hidden whole, from the
    // window's top left corner: the right and bottom edges of the furthest.
    QSize ControlsExtent() const;

protected:
    bool event(QEvent* Event) override;
    // Return and the keypad's Enter press the focused push button, as Space
    // does, the way they do on Windows and in GTK programs.
    void keyPressEvent(QKeyEvent* Event) override;
    // A stored form names a Windows face such as "MS Sans Serif": the form's
    // font asks for a sans-serif face where that one is missing, so that the
    // font matcher gives every control, the gauge's text as the buttons, the
    // same kind of face at any scale.
    void changeEvent(QEvent* Event) override;
};
