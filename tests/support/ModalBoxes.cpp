#include "ModalBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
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
    last_ = Window;
    ++answered_;
    answer_(Window);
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
              seen_.push_back(Inspect(Box));
              for (QPushButton* Button : Box->findChildren<QPushButton*>())
                  if (Button->isDefault())
                      return Button->click();
              Box->close();
          },
          IntervalMs) {}
