#include "ModalBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

ModalBoxDismisser::ModalBoxDismisser() {
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &ModalBoxDismisser::Poll);
    timer_.start();
}

void ModalBoxDismisser::Poll() {
    QWidget* Box = QApplication::activeModalWidget();
    if (!Box || !Box->isVisible())
        return;
    SeenBox Seen;
    Seen.Title = Box->windowTitle();
    if (auto* Message = Box->findChild<QLabel*>("Message"))
        Seen.Text = Message->text();
    Seen.HasIcon = Box->findChild<QLabel*>("Icon") != nullptr;
    QPushButton* Default = nullptr;
    for (QPushButton* Button : Box->findChildren<QPushButton*>()) {
        Seen.Buttons << Button->text();
        if (Button->isDefault())
            Default = Button;
    }
    seen_.push_back(Seen);
    if (Default)
        Default->click();
    else
        Box->close();
}
