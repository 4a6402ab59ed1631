/*
 * A form's reactions to three Qt events: it runs a handler on the first activation, lets Enter
 * click the focused button, and keeps the font's style hint at sans serif.
 */
#include "TForm.h"

#include "TApplication.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

bool TForm::event(QEvent* Event) {
    if (Event->type() == QEvent::WindowActivate && !activated_) {
        // Set before the handler runs, so that an activation during it cannot start it again.
        activated_ = true;
        if (on_activate_)
            Application->Dispatch(on_activate_);
    }
    return QWidget::event(Event);
}

void TForm::keyPressEvent(QKeyEvent* Event) {
    const bool Enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    auto* Button = qobject_cast<QPushButton*>(focusWidget());
    if (Enter && Button && Button->isEnabled()) {
        Button->click();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TForm::changeEvent(QEvent* Event) {
    // setFont raises another FontChange; this test ends the recursion.
    if (Event->type() == QEvent::FontChange && font().styleHint() != QFont::SansSerif) {
        QFont SansSerif = font();
        SansSerif.setStyleHint(QFont::SansSerif);
        setFont(SansSerif);
    }
    QWidget::changeEvent(Event);
}
