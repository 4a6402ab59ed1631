#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// Answers each modal window that opens while it lives, the way a user would:
// it polls from a timer, which fires inside the window's own event loop, and
// hands every new modal window to Answer once.
class ModalAnswerer : public QObject {
public:
    // Polls every IntervalMs milliseconds; 0 polls whenever the event loop is idle.
    explicit ModalAnswerer(std::function<void(QWidget*)> Answer, int IntervalMs = 1);

    int Answered() const { return answered_; }

private:
    void Poll();

    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    QPointer<QWidget> last_;
    int answered_ = 0;
};

// Types Name into a file dialog's name box and presses Enter, as a user does;
// false when Window is no file dialog.
bool TypeInFileDialog(QWidget* Window, const std::string& Name);

// What a modal box showed before it was dismissed.
struct SeenBox {
    QString Title;
    QString Text;
    bool HasIcon = false;
    QStringList Buttons;
};

// What a message box shows: its caption, text, icon and buttons.
SeenBox Inspect(QWidget* Box);

// Presses the default button of every modal box that opens while it lives,
// the way a user confirms it, and keeps what each box showed. File dialogs
// are left to the test.
class ModalBoxDismisser {
public:
    explicit ModalBoxDismisser(int IntervalMs = 1);

    const std::vector<SeenBox>& Seen() const { return seen_; }

private:
    std::vector<SeenBox> seen_;
    ModalAnswerer answerer_;
};
