#include "Messages.h"

#include "MessageLabel.h"
#include "TApplication.h"
#include "TitleText.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>

namespace {

// A small modal box with an optional icon, a text and one OK button, the
// button pressed by a click, by Enter and by Esc alike. It is as large as its
// text makes it, and its title bar offers only the close button.
class MessageDialog : public QDialog {
public:
    MessageDialog(const std::string& Text, std::optional<QStyle::StandardPixmap> Icon)
        : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
        setWindowTitle(QString::fromLocal8Bit(Application ? Application->Title() : std::string()));
        setModal(true);

        // A text that fits in half the screen's width stays on one line;
        // a longer one wraps there.
        QScreen* Screen = QGuiApplication::primaryScreen();
        const int Half = Screen ? Screen->availableGeometry().width() / 2 : 640;
        auto* Label = new MessageLabel(QString::fromLocal8Bit(Text), Half);
        Label->setObjectName("Message");

        auto* Row = new QHBoxLayout;
        if (Icon) {
            auto* Picture = new QLabel;
            Picture->setObjectName("Icon");
            Picture->setAccessibleName("Error"); // the stop icon, the only one a box shows
            const int Side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            Picture->setPixmap(style()->standardIcon(*Icon, nullptr, this).pixmap(Side, Side));
            Row->addWidget(Picture, 0, Qt::AlignTop);
        }
        Row->addWidget(Label, 1);

        ok_ = new QPushButton("OK");
        ok_->setDefault(true);
        ok_->setAutoDefault(true);
        connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
        auto* Buttons = new QHBoxLayout;
        Buttons->addStretch(1);
        Buttons->addWidget(ok_);
        Buttons->addStretch(1);

        auto* Column = new QVBoxLayout(this);
        Column->addLayout(Row);
        Column->addLayout(Buttons);
        Column->setSizeConstraint(QLayout::SetFixedSize);
        ok_->setFocus();
    }

protected:
    // Centred on the screen once its final size is known.
    void showEvent(QShowEvent* Event) override {
        QDialog::showEvent(Event);
        if (QScreen* Screen = QGuiApplication::primaryScreen()) {
            QRect Frame = frameGeometry();
            Frame.moveCenter(Screen->availableGeometry().center());
            move(Frame.topLeft());
        }
    }

    void keyPressEvent(QKeyEvent* Event) override {
        if (Event->key() == Qt::Key_Escape)
            ok_->click();
        else
            QDialog::keyPressEvent(Event);
    }

private:
    QPushButton* ok_;
};

} // namespace

bool IsPathSeparator(char Character) {
    return Character == '/';
}

std::string LowerCase(const std::string& Text) {
    return QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(Text)).toLower())
        .toStdString();
}

void ShowMessage(const std::string& Msg) {
    MessageDialog Box(Msg, std::nullopt);
    Box.exec();
}

void ShowErrorBox(const std::string& Message) {
    MessageDialog Box(ErrorBoxText(Message), QStyle::SP_MessageBoxCritical);
    Box.exec();
}
