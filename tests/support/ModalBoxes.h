#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

// What a modal box showed before it was dismissed.
struct SeenBox {
    QString Title;
    QString Text;
    bool HasIcon = false;
    QStringList Buttons;
};

// Presses the default button of every modal box that opens while it lives,
// the way a user confirms it, and keeps what each box showed. It polls from a
// timer, which fires inside the box's own event loop.
class ModalBoxDismisser : public QObject {
public:
    ModalBoxDismisser();

    const std::vector<SeenBox>& Seen() const { return seen_; }

private:
    void Poll();

    QTimer timer_;
    std::vector<SeenBox> seen_;
};
