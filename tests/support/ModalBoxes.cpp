/*
 * Answers modal windows from a timer and keeps what each one showed. ModalAnswerer finds the
 * active modal window at each tick and passes a new one to its callback; ModalBoxDismisser is such
 * a callback, which inspects the box and then confirms it. File dialogs are passed over there, and
 * a test fills them in with TypeInFileDialog.
 */
#include "ModalBoxes.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> Answer, int IntervalMs)
    : answer_(std::move(Answer)) {
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    timer_.start();
}

void ModalAnswerer::Poll() {
    QWidget* Window = QApplication::activeModalWidget();
    if (!Window || !Window->isVisible() || Window == last_)
        return;
    // Noted before the answer runs, so that a tick during the answer does not hand over the same
    // window again. The QPointer turns null when the window is destroyed, so a later one at the
    // same address still counts as new.
    last_ = Window;
    ++answered_;
    answer_(Window);
}

bool TypeInFileDialog(QWidget* Window, const std::string& Name) {
    auto* NameBox = qobject_cast<QFileDialog*>(Window)
                        ? Window->findChild<QLineEdit*>("fileNameEdit")
                        : nullptr;
    if (!NameBox)
        return false;
    NameBox->setText(QFile::decodeName(QByteArray::fromStdString(Name)));
    QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once, so the name box has handled it before this returns.
    QApplication::sendEvent(NameBox, &Enter);
    return true;
}

SeenBox Inspect(QWidget* Box) {
    SeenBox Seen;
    Seen.Title = Box->windowTitle();
    if (auto* Message = Box->findChild<QLabel*>("Message"))
        Seen.Text = Message->text();
    Seen.HasIcon = Box->findChild<QLabel*>("Icon") != nullptr;
    for (QPushButton* Button : Box->findChildren<QPushButton*>())
        Seen.Buttons << Button->text();
    return Seen;
}

ModalBoxDismisser::ModalBoxDismisser(int IntervalMs)
    : answerer_(
          [this](QWidget* Box) {
              if (qobject_cast<QFileDialog*>(Box))
                  return; // answered by the test itself
              // Inspected first, because the click may close the box.
              seen_.push_back(Inspect(Box));
              for (QPushButton* Button : Box->findChildren<QPushButton*>())
                  if (Button->isDefault())
                      return Button->click();
              Box->close();
          },
          IntervalMs) {}
