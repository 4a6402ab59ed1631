// The busy time of a long load or save: the window painted first, the busy
// cursor while the work runs and gone after it, an error and a hidden window.

#include "BusyCursor.h"
#include "Windows.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace {

// The cursor shape that the program's windows show over their own: the
// override cursor's, or none.
std::optional<Qt::CursorShape> OverrideShape() {
    if (const QCursor* Cursor = QGuiApplication::overrideCursor())
        return Cursor->shape();
    return std::nullopt;
}

// Counts the paint events of the widgets it watches, and the events of a
// type of its own.
struct EventCounter : QObject {
    std::map<QObject*, int> Paints;
    int Posted = 0;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints[Watched];
        if (Event->type() == QEvent::User)
            ++Posted;
        return false;
    }
};

// A window with a button and a control that paints every pixel of its own,
// as the gauge does, and an event posted to it, before a busy time.
class Busy : public ::testing::Test {
protected:
    void SetUp() override {
        Window.resize(200, 60);
        Button.setGeometry(0, 0, 100, 25);
        Opaque.setGeometry(0, 30, 200, 25);
        Opaque.setAttribute(Qt::WA_OpaquePaintEvent);
        Window.show();
        ASSERT_TRUE(WaitForExposed(Window));
        QCoreApplication::processEvents();
        for (QWidget* Widget : {&Window, static_cast<QWidget*>(&Button), &Opaque})
            Widget->installEventFilter(&Counter);
        QCoreApplication::postEvent(&Window, new QEvent(QEvent::User));
    }
    void TearDown() override { QCoreApplication::removePostedEvents(&Window); }

    QWidget Window;
    QPushButton Button{"Convert", &Window};
    QWidget Opaque{&Window};
    EventCounter Counter;
};

TEST_F(Busy, TheWindowIsPaintedFirstAndShowsTheBusyCursorWhileTheWorkRuns) {
    std::optional<Qt::CursorShape> During;
    std::map<QObject*, int> PaintsBefore;
    int PostedDuring = -1;
    RepaintAndShowBusyWhile(Window, [&] {
        During = OverrideShape();
        PaintsBefore = Counter.Paints;
        PostedDuring = Counter.Posted;
    });
    EXPECT_EQ(During, Qt::WaitCursor);
    EXPECT_EQ(PaintsBefore, (std::map<QObject*, int>{{&Window, 1}, {&Button, 1}, {&Opaque, 1}}))
        << "the window and each control painted at once, before the work";
    EXPECT_EQ(PostedDuring, 0) << "no event is handled";
    EXPECT_EQ(OverrideShape(), std::nullopt) << "the cursor is given back";
}

TEST_F(Busy, WithoutARepaintOnlyTheCursorChanges) {
    std::optional<Qt::CursorShape> During;
    ShowBusyWhile([&] { During = OverrideShape(); });
    EXPECT_EQ(During, Qt::WaitCursor);
    EXPECT_TRUE(Counter.Paints.empty());
    EXPECT_EQ(Counter.Posted, 0);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST_F(Busy, AnErrorEndsTheBusyTimeAndGoesOn) {
    const auto Fail = [] { throw std::runtime_error("Stream write error"); };
    EXPECT_THROW(ShowBusyWhile(Fail), std::runtime_error);
    EXPECT_EQ(OverrideShape(), std::nullopt);
    EXPECT_THROW(RepaintAndShowBusyWhile(Window, Fail), std::runtime_error);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST_F(Busy, AHiddenWindowIsNotPainted) {
    Window.hide();
    std::optional<Qt::CursorShape> During;
    RepaintAndShowBusyWhile(Window, [&] { During = OverrideShape(); });
    EXPECT_EQ(During, Qt::WaitCursor);
    EXPECT_TRUE(Counter.Paints.empty());
}

} // namespace
