/*
 * Dispatches the form's activation handler on the first window activation only.
 */
#include "TForm.h"

#include "TApplication.h"

#include <QEvent>

bool TForm::event(QEvent* Event) {
    if (Event->type() == QEvent::WindowActivate && !activated_) {
        // Set before dispatching, so a nested activation cannot repeat it.
        activated_ = true;
        if (on_activate_)
            Application->Dispatch(on_activate_);
    }
    return QWidget::event(Event);
}
