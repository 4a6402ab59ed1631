// The completion box and the error box on Qt: the title, the icon and the
// button, the wrapping of long texts and paths, the keys.

#include "MessageLabel.h"
#include "Messages.h"
#include "ModalBoxes.h"
#include "TApplication.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The rules of the texts and of the title are both systems' own, tested in
// tests/platform/widgets/common/Common_test.cpp; here the title that Qt's
// application object takes from its executable's path.
TEST(Messages, TheTitleIsTheRunningExecutablesName) {
    EXPECT_EQ(Application->Title(),
              ApplicationTitleFor(QApplication::applicationFilePath().toStdString()));
    EXPECT_EQ(Application->Title(), "platform_widgets_messages_test");
}

TEST(Messages, TheCompletionBoxIsCentredWithoutIconWithOneOkButton) {
    SeenBox Seen;
    QRect Frame;
    int LabelWidth = 0, LabelHeight = 0, LineHeight = 0;
    ModalAnswerer Answer([&](QWidget* Box) {
        Seen = Inspect(Box);
        Frame = Box->geometry();
        auto* Label = Box->findChild<QLabel*>("Message");
        LabelWidth = Label->maximumWidth();
        LabelHeight = Label->height();
        LineHeight = Label->fontMetrics().lineSpacing();
        Box->close();
    });
    ShowMessage("Процесс завершен успешно");
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(Seen.Text, QString::fromUtf8("Процесс завершен успешно"));
    EXPECT_EQ(Seen.Title.toStdString(), Application->Title());
    EXPECT_FALSE(Seen.HasIcon);
    EXPECT_EQ(Seen.Buttons, QStringList{"OK"});
    EXPECT_LE((Frame.center() - Screen.center()).manhattanLength(), 2);
    EXPECT_LE(LabelWidth, Screen.width() / 2);
    EXPECT_LT(LabelHeight, 2 * LineHeight) << "a short text stays on one line";
}

TEST(Messages, ALongTextWrapsAtHalfTheScreenWidth) {
    int Width = 0;
    ModalAnswerer Answer([&](QWidget* Box) {
        Width = Box->findChild<QLabel*>("Message")->width();
        Box->close();
    });
    ShowMessage(std::string(40, ' ').insert(0, std::string(2000, 'w')).replace(500, 1, " "));
    EXPECT_GT(Width, 0);
    EXPECT_LE(Width, QGuiApplication::primaryScreen()->availableGeometry().width() / 2);
}

// A path whose folder name alone is wider than the box: the text breaks
// after a "/" where it can and inside the name where it must, and every
// character is laid out within the label, which stays at most half the
// screen wide and tall enough for every line.
TEST(Messages, AnErrorBoxShowsEveryCharacterOfALongPath) {
    const std::string Path = "/home/machinist/" + std::string(400, 'n') + "/jobs 2026/part.cnc";
    const QString Shown =
        QString::fromStdString("Cannot open file \"" + Path + "\". No such file or directory.");
    QStringList Lines;
    int Width = 0, Height = 0, Widest = 0, LineHeight = 0;
    ModalAnswerer Answer([&](QWidget* Box) {
        auto* Label = Box->findChild<MessageLabel*>("Message");
        Lines = Label->Lines();
        Width = Label->width();
        Height = Label->height();
        LineHeight = Label->fontMetrics().height();
        for (const QString& Line : Lines)
            Widest = std::max(Widest, Label->fontMetrics().horizontalAdvance(Line.trimmed()));
        Box->close();
    });
    ShowErrorBox("Cannot open file \"" + Path + "\". No such file or directory");

    EXPECT_LE(Width, QGuiApplication::primaryScreen()->availableGeometry().width() / 2);
    ASSERT_GE(Lines.size(), 3);
    EXPECT_EQ(Lines.join(""), Shown) << "no character is lost";
    EXPECT_TRUE(Lines[0].endsWith("/home/machinist/")) << Lines[0].toStdString();
    EXPECT_LE(Widest, Width);
    EXPECT_GE(Height, Lines.size() * LineHeight);
}

// Neither box can be maximised, minimised or resized: the title bar offers
// the close button only, and the box is as large as its text makes it.
TEST(Messages, BoxesOfferOnlyTheCloseButtonAndTakeTheSizeOfTheirText) {
    struct Seen {
        Qt::WindowFlags Flags;
        QSize Minimum, Maximum, Size;
    };
    std::vector<Seen> Boxes;
    ModalAnswerer Answer([&](QWidget* Box) {
        Boxes.push_back({Box->windowFlags(), Box->minimumSize(), Box->maximumSize(), Box->size()});
        Box->close();
    });
    ShowMessage("done");
    ShowMessage(std::string(300, 'w'));
    ShowErrorBox("Stream write error");
    ASSERT_EQ(Boxes.size(), 3u);
    for (const Seen& Box : Boxes) {
        EXPECT_FALSE(Box.Flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(Box.Flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(Box.Flags & Qt::WindowCloseButtonHint);
        EXPECT_EQ(Box.Minimum, Box.Size);
        EXPECT_EQ(Box.Maximum, Box.Size);
    }
    EXPECT_GT(Boxes[1].Size.width(), Boxes[0].Size.width()) << "a longer text, a wider box";
}

TEST(Messages, EnterAndEscBothPressOk) {
    for (Qt::Key Key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        bool Pressed = false;
        ModalAnswerer Answer([&](QWidget* Box) {
            QObject::connect(Box->findChild<QPushButton*>(), &QPushButton::clicked,
                             [&] { Pressed = true; });
            QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : Box,
                                    &Press);
            if (Box->isVisible())
                Box->close(); // the key did nothing: end the box so the test can fail
        });
        ShowMessage("done");
        EXPECT_TRUE(Pressed) << "key " << Key;
    }
}

TEST(Messages, TheErrorBoxHasTheStopIconAndOneOkButton) {
    SeenBox Seen;
    ModalAnswerer Answer([&](QWidget* Box) {
        Seen = Inspect(Box);
        Box->close();
    });
    ShowErrorBox("Stream write error");
    EXPECT_EQ(Seen.Text, "Stream write error.");
    EXPECT_EQ(Seen.Title.toStdString(), Application->Title());
    EXPECT_TRUE(Seen.HasIcon);
    EXPECT_EQ(Seen.Buttons, QStringList{"OK"});
}

} // namespace
