/*
 * Makes a window known to assistive technology, keeps it at least as large as its controls and
 * routes activation and Enter. The constructor installs a factory through which Qt obtains a
 * FormAccessible for a form. The same test, a child widget that is neither a window nor hidden,
 * picks the controls offered there and those measured for the minimum size.
 */
#include "TForm.h"

#include "TApplication.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// What assistive technology learns of a form: a window, and as its children
// the controls that are not hidden.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(TForm* Form) : QAccessibleWidget(Form, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(Offered().size()); }
    QAccessibleInterface* child(int Index) const override {
        const QWidgetList Controls = Offered();
        if (Index < 0 || Index >= Controls.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(Controls[Index]);
    }
    // Searches the same list that child() indexes, so the two agree; an object that is not in it
    // gives -1.
    int indexOfChild(const QAccessibleInterface* Child) const override {
        return static_cast<int>(Offered().indexOf(qobject_cast<QWidget*>(Child->object())));
    }

private:
    // The form's controls that are not hidden, in the order of creation.
    QWidgetList Offered() const {
        QWidgetList Controls;
        for (QObject* Child : widget()->children())
            if (auto* Control = qobject_cast<QWidget*>(Child);
                Control && !Control->isWindow() && !Control->isHidden())
                Controls << Control;
        return Controls;
    }
};

// Qt asks with the object's class name and then with those of its base classes, so a form derived
// from TForm is matched here too; null lets Qt go on looking.
QAccessibleInterface* FormInterface(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String(TForm::staticMetaObject.className()))
        return new FormAccessible(static_cast<TForm*>(Object));
    return nullptr;
}

} // namespace

TForm::TForm(TWinControl* Parent) : QWidget(Parent) {
    // The static runs the installation once, however many forms are made.
    [[maybe_unused]] static const bool Installed =
        (QAccessible::installFactory(FormInterface), true);
}

QSize TForm::ControlsExtent() const {
    QRect Extent;
    for (QObject* Child : children())
        if (auto* Control = qobject_cast<QWidget*>(Child);
            Control && !Control->isWindow() && !Control->isHidden())
            Extent |= Control->geometry();
    // QRect's right edge is left + width - 1: a control at 10 of width 75 has 84, hence the 1 for
    // an extent of 85. With no control the empty rectangle's -1 gives 0.
    return {Extent.right() + 1, Extent.bottom() + 1};
}

bool TForm::event(QEvent* Event) {
    // Before its first showing, when the controls stand where the stored
    // form put them.
    if (Event->type() == QEvent::Polish)
        setMinimumSize(minimumSize().expandedTo(ControlsExtent()));
    if (Event->type() == QEvent::WindowActivate)
        Activated();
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
    // setFont sends another FontChange into this handler; the nested call finds the hint already
    // set, which ends the recursion.
    if (Event->type() == QEvent::FontChange && font().styleHint() != QFont::SansSerif) {
        QFont SansSerif = font();
        SansSerif.setStyleHint(QFont::SansSerif);
        setFont(SansSerif);
    }
    QWidget::changeEvent(Event);
}
