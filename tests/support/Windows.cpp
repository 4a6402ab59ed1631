/*
 * Polls a widget's top-level window until it is exposed, running events between looks.
 */
#include "Windows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

bool WaitForExposed(QWidget& Widget) {
    QDeadlineTimer Deadline(5000);
    while (!Deadline.hasExpired()) {
        // Null until the native window exists, so asked anew each round.
        QWindow* Window = Widget.window()->windowHandle();
        if (Window && Window->isExposed())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}
