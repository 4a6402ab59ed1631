#include "BusyCursor.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

// The busy cursor for the life of the object.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void ShowBusyWhile(const std::function<void()>& Work) {
    const BusyCursor Busy;
    Work();
}

void RepaintAndShowBusyWhile(TWinControl& Control, const std::function<void()>& Work) {
    const BusyCursor Busy;
    // Painted after the cursor is set: the window system gets both at once.
    // A repaint of the window alone leaves out the controls that paint every
    // pixel of their own, such as the gauge: each is marked for painting first.
    QWidget* Window = Control.window();
    if (Window->isVisible()) {
        for (QWidget* Child : Window->findChildren<QWidget*>())
            Child->update();
        Window->repaint();
    }
    Work();
}
