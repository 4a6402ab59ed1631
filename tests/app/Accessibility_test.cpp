#include "ConversionState.h"
#include "ModalBoxes.h"
#include "TForm1.h"
#include "TempDir.h"
#include "WindowDriver.h"
#include "Windows.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// What a screen reader learns of the window through Qt's accessibility
// interfaces. The announcements of the gauge reach assistive technology only
// while Qt's accessibility bridge is active: accessibility.sh runs this test
// on an X server with an accessibility bus, where it is.

namespace {

QAccessibleInterface* Of(QObject* Object) {
    return QAccessible::queryAccessibleInterface(Object);
}

// The values that the gauges announced while it lived.
class ValueAnnouncements {
public:
    ValueAnnouncements() { previous_ = QAccessible::installUpdateHandler(&Record); }
    ~ValueAnnouncements() {
        QAccessible::installUpdateHandler(previous_);
        Seen().clear();
    }
    const std::vector<int>& Values() const { return Seen(); }

private:
    static std::vector<int>& Seen() {
        static std::vector<int> Values;
        return Values;
    }
    static void Record(QAccessibleEvent* Event) {
        if (Event->type() == QAccessible::ValueChanged && qobject_cast<TGauge*>(Event->object()))
            Seen().push_back(static_cast<QAccessibleValueChangeEvent*>(Event)->value().toInt());
    }
    QAccessible::UpdateHandler previous_;
};

// Waits for Qt's accessibility bridge to come up; where it cannot, the test
// that needs it is skipped, unless the bus was promised.
bool BridgeActive() {
    QDeadlineTimer Deadline(10000);
    while (!QAccessible::isActive() && !Deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return QAccessible::isActive();
}

#define REQUIRE_BRIDGE()                                                                           \
    do {                                                                                           \
        if (!BridgeActive()) {                                                                     \
            if (std::getenv("QUELLOR_ACCESSIBILITY_BUS"))                                          \
                FAIL() << "the accessibility bus was started, but Qt's bridge never came up";      \
            GTEST_SKIP() << "no accessibility bus: run through tests/app/accessibility.sh";        \
        }                                                                                          \
    } while (false)

struct Control {
    QWidget* Widget;
    QAccessible::Role Role;
    QString Name;
    QString Value;
};

void ExpectControls(QWidget& Window, const std::vector<Control>& Expected) {
    QAccessibleInterface* Form = Of(&Window);
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->role(), QAccessible::Window);
    EXPECT_EQ(Form->text(QAccessible::Name), "Quellor 3D");
    ASSERT_EQ(Form->childCount(), static_cast<int>(Expected.size()));
    for (int I = 0; I < Form->childCount(); ++I) {
        const Control& Want = Expected[static_cast<std::size_t>(I)];
        QAccessibleInterface* Child = Form->child(I);
        ASSERT_NE(Child, nullptr);
        EXPECT_EQ(Child->object(), Want.Widget) << "child " << I;
        EXPECT_EQ(Child->role(), Want.Role) << Want.Name.toStdString();
        EXPECT_EQ(Child->text(QAccessible::Name), Want.Name);
        EXPECT_EQ(Child->text(QAccessible::Value), Want.Value) << Want.Name.toStdString();
        EXPECT_EQ(Form->indexOfChild(Child), I);
        EXPECT_EQ(Child->parent()->object(), &Window);
    }
}

class Accessible : public ::testing::Test {
protected:
    void SetUp() override { ResetConversionState(); }

    TempDir Dir;
    TForm1 Form;
};

// The window offers its four visible controls, each with a role and a name;
// the gauge is a progress bar from 0 to 100 whose value follows the run; the
// hidden line buffers are not offered at all.
TEST_F(Accessible, EachControlHasItsRoleNameAndValueBeforeAndAfterARun) {
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));
    ExpectControls(Form, {{Form.File_Name, QAccessible::EditableText, "Program file", ""},
                          {Form.Open_File, QAccessible::Button, "Open_File", ""},
                          {Form.Convert_Start, QAccessible::Button, "Convert", ""},
                          {Form.Gauge1, QAccessible::ProgressBar, "Conversion progress", "0%"}});
    QAccessibleValueInterface* Gauge = Of(Form.Gauge1)->valueInterface();
    ASSERT_NE(Gauge, nullptr);
    EXPECT_EQ(Gauge->currentValue(), 0);
    EXPECT_EQ(Gauge->minimumValue(), 0);
    EXPECT_EQ(Gauge->maximumValue(), 100);
    for (TMemo* Buffer : {Form.G_kod, Form.DXF_3D}) {
        EXPECT_EQ(Of(&Form)->indexOfChild(Of(Buffer)), -1) << "a hidden buffer is offered";
        EXPECT_FALSE(Of(Buffer)->state().focusable);
    }

    const std::string Program = Dir.File("four_lines.cnc");
    WriteBytes(Program, ReadBytes(DataFile("four_lines.cnc")));
    Choose(Form, Program);
    QString BoxText;
    ModalAnswerer Confirm([&](QWidget* Box) {
        // The completion box as a screen reader finds it: a dialog whose text is a label.
        QAccessibleInterface* Dialog = Of(Box);
        EXPECT_EQ(Dialog->role(), QAccessible::Dialog);
        for (int I = 0; I < Dialog->childCount(); ++I)
            if (Dialog->child(I)->role() == QAccessible::StaticText)
                BoxText = Dialog->child(I)->text(QAccessible::Name);
        Box->findChild<QPushButton*>()->click();
    });
    Form.Convert_Start->click();
    EXPECT_EQ(BoxText, QString::fromUtf8("Процесс завершен успешно"));

    ExpectControls(Form, {{Form.File_Name, QAccessible::EditableText, "Program file",
                           QString::fromStdString(Program)},
                          {Form.Open_File, QAccessible::Button, "Open_File", ""},
                          {Form.Convert_Start, QAccessible::Button, "Convert", ""},
                          {Form.Gauge1, QAccessible::ProgressBar, "Conversion progress", "100%"}});
    EXPECT_EQ(Gauge->currentValue(), 100);
}

// The error box's text and its stop icon are read as well.
TEST_F(Accessible, TheErrorBoxReadsItsTextAndItsIcon) {
    QStringList Read;
    ModalAnswerer Confirm([&](QWidget* Box) {
        QAccessibleInterface* Dialog = Of(Box);
        for (int I = 0; I < Dialog->childCount(); ++I)
            if (!Dialog->child(I)->text(QAccessible::Name).isEmpty())
                Read << QString("%1 %2")
                            .arg(Dialog->child(I)->role())
                            .arg(Dialog->child(I)->text(QAccessible::Name));
        Box->findChild<QPushButton*>()->click();
    });
    Form.Convert_Start->click(); // no program chosen: the drawing's name is empty
    EXPECT_EQ(Read, (QStringList{QString("%1 Error").arg(QAccessible::Graphic),
                                 QString("%1 Cannot create file \"\". No such file or directory.")
                                     .arg(QAccessible::StaticText),
                                 QString("%1 OK").arg(QAccessible::Button)}));
}

// Tab and Shift+Tab go round the three controls that a user works with; the
// hidden buffers, first in the stored tab order, never take the focus.
TEST_F(Accessible, TabReachesOnlyTheVisibleControls) {
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));
    Form.File_Name->setFocus();

    // The keys go to the window's focused control, active window or not.
    const auto Press = [this](Qt::Key Key) {
        QKeyEvent Event(QEvent::KeyPress, Key,
                        Key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(Form.focusWidget(), &Event);
        return Form.focusWidget();
    };
    std::vector<QWidget*> Forward, Backward;
    for (int I = 0; I < 6; ++I)
        Forward.push_back(Press(Qt::Key_Tab));
    for (int I = 0; I < 3; ++I)
        Backward.push_back(Press(Qt::Key_Backtab));
    QWidget* Name = Form.File_Name;
    QWidget* Open = Form.Open_File;
    QWidget* Convert = Form.Convert_Start;
    EXPECT_EQ(Forward, (std::vector<QWidget*>{Open, Convert, Name, Open, Convert, Name}));
    EXPECT_EQ(Backward, (std::vector<QWidget*>{Convert, Open, Name}));
}

// The gauge tells assistive technology of each new percentage once, as a
// progress bar does: during a run, and when it is set directly.
TEST_F(Accessible, TheGaugeAnnouncesEachNewPercentageOnce) {
    REQUIRE_BRIDGE();
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));
    const std::string Program = Dir.File("four_lines.cnc");
    WriteBytes(Program, ReadBytes(DataFile("four_lines.cnc")));
    Choose(Form, Program);
    {
        ValueAnnouncements Announced;
        Convert(Form);
        EXPECT_EQ(Announced.Values(), (std::vector<int>{50, 75, 100}))
            << "lines 2 to 4 of four; the first line is not examined";
    }

    TGauge Gauge;
    ValueAnnouncements Announced;
    for (int Set : {38, 38, 150, 100, -5, 0, 1})
        Gauge.SetProgress(Set);
    EXPECT_EQ(Announced.Values(), (std::vector<int>{38, 100, 0, 1}));
}

} // namespace
