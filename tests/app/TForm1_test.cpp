// The main window as the stored form builds it and as its handlers wire it:
// the form's places, fonts, icon and tab order; the busy cursor over the load
// and the save; what choosing a file, cancelling, a file that cannot be
// opened, Convert, the keys, closing and the first activation do to the
// window and the conversion state. The run's own steps are
// tests/conversion/'s; the files a user may pick, tests/app/BadFiles_test's.

#include "Child.h"
#include "ConversionState.h"
#include "ModalBoxes.h"
#include "Run.h"
#include "SystemCallFaults.h"
#include "TForm1.h"
#include "TempDir.h"
#include "WindowDriver.h"
#include "Windows.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Lines(const TStrings& List) {
    std::vector<std::string> Result;
    for (int I = 0; I < List.Count(); ++I)
        Result.emplace_back(List.Strings(I));
    return Result;
}

// The path that the edit box shows, in the file names' 8-bit encoding.
std::string ShownPath(const TForm1& Form) {
    return QFile::encodeName(Form.File_Name->text()).toStdString();
}

class Window : public ::testing::Test {
protected:
    void SetUp() override { ResetConversionState(); }

    std::vector<SeenBox> Choose(const std::string& Name) { return ::Choose(Form, Name); }

    TempDir Dir;
    TForm1 Form;
};

TEST_F(Window, TheWindowHasItsStoredNameTitleAndPlace) {
    EXPECT_EQ(Form.objectName(), "Form1");
    EXPECT_EQ(Form.windowTitle(), "Quellor 3D");
    EXPECT_EQ(Form.pos(), QPoint(192, 118));
    EXPECT_EQ(Form.size(), QSize(551, 67));
}

TEST_F(Window, TheStoredFontFallsBackToASansSerifFace) {
    EXPECT_EQ(Form.font().family(), "MS Sans Serif");
    EXPECT_EQ(Form.font().pointSize(), 8);
    // Where that face is missing, the gauge's text, drawn without
    // antialiasing, falls back to the buttons' sans-serif face.
    QFont GaugeText = Form.Gauge1->font();
    GaugeText.setStyleStrategy(QFont::NoAntialias);
    EXPECT_EQ(GaugeText.styleHint(), QFont::SansSerif);
    EXPECT_EQ(QFontInfo(GaugeText).family(), QFontInfo(Form.Open_File->font()).family());
}

TEST_F(Window, TheIconIsDrawnAtEverySizeOfTheDesktopEntry) {
    // The window's icon, drawn for every size a desktop shows it at, is the desktop entry's.
    const QList<QSize> IconSizes{{16, 16}, {24, 24},   {32, 32},  {48, 48},
                                 {64, 64}, {128, 128}, {256, 256}};
    QList<QSize> Drawn = Form.windowIcon().availableSizes();
    std::sort(Drawn.begin(), Drawn.end(), [](QSize A, QSize B) { return A.width() < B.width(); });
    EXPECT_EQ(Drawn, IconSizes);
    EXPECT_EQ(QGuiApplication::desktopFileName(), "org.quellor.quellor3d");
}

TEST_F(Window, EveryControlHasItsStoredNamePlaceAndVisibility) {
    struct {
        QWidget* Control;
        const char* Name;
        QRect Geometry;
        bool Hidden;
    } const Controls[] = {
        {Form.File_Name, "File_Name", {8, 8, 449, 21}, false},
        {Form.Open_File, "Open_File", {472, 8, 75, 25}, false},
        {Form.Convert_Start, "Convert_Start", {0, 40, 75, 25}, false},
        {Form.Gauge1, "Gauge1", {80, 40, 457, 25}, false},
        {Form.G_kod, "G_kod", {8, 48, 265, 89}, true},
        {Form.DXF_3D, "DXF_3D", {288, 48, 265, 89}, true},
    };
    for (const auto& Control : Controls) {
        EXPECT_EQ(Control.Control->objectName(), Control.Name);
        EXPECT_EQ(Control.Control->geometry(), Control.Geometry) << Control.Name;
        EXPECT_EQ(Control.Control->isHidden(), Control.Hidden) << Control.Name;
    }
}

TEST_F(Window, EveryControlStartsWithItsStoredSettings) {
    EXPECT_EQ(Form.Open_File->text(), "Open_File");
    EXPECT_EQ(Form.Convert_Start->text(), "Convert");
    EXPECT_EQ(Form.File_Name->text(), "");
    EXPECT_EQ(Form.Gauge1->Progress(), 0);
    EXPECT_EQ(Form.G_kod->Lines.Count(), 0);
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 0);
    EXPECT_EQ(Form.OpenDialog1.Filter, "Cnc_Mill|*.cnc");
    // The gauge's bar is the stored form's clBlue.
    Form.Gauge1->SetProgress(100);
    EXPECT_EQ(QColor(Form.Gauge1->grab().toImage().pixel(5, 12)), QColor(Qt::blue));
    Form.Gauge1->SetProgress(0);
}

TEST_F(Window, TheTabOrderRunsOverTheControlsThatTakeTheFocus) {
    // One round from G_kod: the buffers keep their places in the chain but
    // take no focus; after them come the controls that take the focus.
    std::vector<QWidget*> TabOrder{Form.G_kod};
    for (QWidget* Next = Form.G_kod->nextInFocusChain(); Next != Form.G_kod;
         Next = Next->nextInFocusChain())
        if (Next == Form.DXF_3D || (Next != &Form && Next->focusPolicy() & Qt::TabFocus))
            TabOrder.push_back(Next);
    EXPECT_EQ(TabOrder, (std::vector<QWidget*>{Form.G_kod, Form.DXF_3D, Form.File_Name,
                                               Form.Open_File, Form.Convert_Start}));
    EXPECT_EQ(Form.G_kod->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Form.DXF_3D->focusPolicy(), Qt::NoFocus);
}

TEST_F(Window, ResizingKeepsTheControlsInPlace) {
    Form.resize(900, 400);
    EXPECT_EQ(Form.Gauge1->geometry(), QRect(80, 40, 457, 25));
    EXPECT_EQ(Form.Open_File->geometry(), QRect(472, 8, 75, 25));
}

// Shrinking the window stops where it would hide a control: at the right
// edge of Open_File and the bottom edge of the gauge.
TEST_F(Window, CannotBeMadeSmallerThanItsControls) {
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));
    EXPECT_EQ(Form.minimumSize(), QSize(547, 65));
    Form.resize(228, 19);
    EXPECT_EQ(Form.size(), QSize(547, 65));
    for (QWidget* Control : std::initializer_list<QWidget*>{Form.File_Name, Form.Open_File,
                                                            Form.Convert_Start, Form.Gauge1})
        EXPECT_TRUE(Form.rect().contains(Control->geometry()))
            << Control->objectName().toStdString();
}

// What the window showed at each of its paints: the busy cursor or not, and
// the number of program lines.
struct Painted {
    bool Busy;
    int Lines;
    bool operator==(const Painted&) const = default;
};

void PrintTo(const Painted& Paint, std::ostream* Out) {
    *Out << (Paint.Busy ? "busy, " : "idle, ") << Paint.Lines << " lines";
}

struct PaintRecorder : QObject {
    std::function<Painted()> Seen;
    std::vector<Painted> Paints;
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            Paints.push_back(Seen());
        return false;
    }
};

bool Busy() {
    return QGuiApplication::overrideCursor() != nullptr;
}

// The load may hold the window for seconds, right after the file dialog
// closed over it: the window is painted before the load, with the busy
// cursor already showing, which the load gives back. The file dialog shows
// the ordinary cursor.
TEST_F(Window, TheLoadShowsTheBusyCursorOverARepaintedWindow) {
    const std::string Program = Dir.File("four_lines.cnc");
    WriteBytes(Program, ReadBytes(DataFile("four_lines.cnc")));
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));
    QApplication::processEvents();
    PaintRecorder Recorder;
    Recorder.Seen = [&] { return Painted{Busy(), Form.G_kod->Lines.Count()}; };
    Form.installEventFilter(&Recorder);
    std::vector<bool> BusyInDialog;
    {
        ModalAnswerer Dialog([&](QWidget* Shown) {
            BusyInDialog.push_back(Busy());
            TypeInFileDialog(Shown, Program);
        });
        Form.Open_File->click();
    }
    ASSERT_EQ(Form.G_kod->Lines.Count(), 4);
    EXPECT_EQ(std::count(Recorder.Paints.begin(), Recorder.Paints.end(), Painted{true, 0}), 1)
        << "painted once, before the load; paints: " << ::testing::PrintToString(Recorder.Paints);
    EXPECT_FALSE(Busy()) << "after the load";
    EXPECT_EQ(BusyInDialog, std::vector<bool>{false});
}

// Whether the busy cursor showed when the save asked for the drawing's room.
volatile std::sig_atomic_t BusyAtTheReservation = -1;

void NoteTheCursor(int) {
    BusyAtTheReservation = Busy();
}

// The save may hold the window for seconds once the run is done: the busy
// cursor shows while it works, and not in the box that follows. The save's
// request for the drawing's room traps (SIGSYS, inside the save), where the
// handler notes the cursor, and then fails, so that a box follows; in a child
// process, which may keep the trap.
TEST_F(Window, TheSaveShowsTheBusyCursorWhileItWorks) {
    if (const std::string Why = SystemCallFiltersRefused(); !Why.empty())
        GTEST_SKIP() << Why;
    const std::string Program = Dir.File("four_lines.cnc");
    WriteBytes(Program, ReadBytes(DataFile("four_lines.cnc")));
    const std::string Seen = InChild([&] {
        TForm1 Child;
        Child.show();
        if (!::Choose(Child, Program).empty())
            return std::string("the program did not load");
        if (::signal(SIGSYS, NoteTheCursor) == SIG_ERR || !TrapSystemCall(SYS_fallocate))
            return std::string("no trap");
        std::string Boxes;
        ModalAnswerer Box([&](QWidget* Shown) {
            Boxes += Busy() ? "busy box; " : "idle box; ";
            Shown->close();
        });
        Child.Convert_Start->click();
        return "busy at the reservation: " + std::to_string(BusyAtTheReservation) + "; " + Boxes +
               (Busy() ? "busy after" : "idle after");
    });
    EXPECT_EQ(Seen, "busy at the reservation: 1; idle box; idle after");
}

struct PathCase {
    const char* Name;
    std::string File;    // created in the test's folder
    std::string DxfFile; // expected, in the same folder
};

void PrintTo(const PathCase& Case, std::ostream* Out) {
    *Out << Case.File;
}

class ChosenFile : public Window, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ChosenFile, SetsTheNamesShowsThePathAndLoadsTheLines) {
    const std::string Path = Dir.File(GetParam().File);
    WriteBytes(Path, "%\r\nG0X1\r\n");
    EXPECT_TRUE(Choose(Path).empty()) << "no box";
    EXPECT_EQ(Run::Cnc_File, Path);
    EXPECT_EQ(Run::Dxf_File, Dir.File(GetParam().DxfFile));
    EXPECT_EQ(ShownPath(Form), Path);
    EXPECT_EQ(Lines(Form.G_kod->Lines), (std::vector<std::string>{"%", "G0X1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Window, ChosenFile,
    ::testing::Values(PathCase{"CncExtension", "part7.cnc", "part7+3D.dxf"},
                      PathCase{"FourCharactersDroppedWhateverTheyAre", "ab.nc", "a+3D.dxf"},
                      PathCase{"NoExtension", "O1001", "O+3D.dxf"},
                      PathCase{"TwoDots", "part.v2.cnc", "part.v2+3D.dxf"},
                      PathCase{"UpperCaseExtension", "prog.CNC", "prog+3D.dxf"},
                      PathCase{"SpacesAndCyrillic", "деталь 1.cnc", "деталь 1+3D.dxf"},
                      PathCase{"NonAsciiExtensionIsCutByCharacters", "x.чпу", "x+3D.dxf"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A load replaces the lines that the last run's texts view, and sets the
// texts back to empty ones: none is left showing the freed lines. The program
// takes more than a megabyte, so that its lines lie in a mapping of their
// own, which the load unmaps.
TEST_F(Window, ALoadAfterARunLeavesNoViewOfTheOldLines) {
    std::string Program = "%\n";
    for (int I = 0; I < 60000; ++I)
        Program += "G1 X1.5 Y2.25 Z-3\n";
    WriteBytes(Dir.File("large.cnc"), Program);
    Choose(Dir.File("large.cnc"));
    ASSERT_EQ(Convert(Form).size(), 1u) << "the completion box";
    ASSERT_EQ(Run::X_Old, "1.5");
    WriteBytes(Dir.File("next.cnc"), "%\nG0 X99 Y98 Z97\n");
    EXPECT_TRUE(Choose(Dir.File("next.cnc")).empty()) << "no box";

    ASSERT_EQ(Form.G_kod->Lines.Count(), 2);
    EXPECT_EQ(Run::Line_Text, "");
    EXPECT_EQ(Run::Line_Len, 0);
    for (const std::string_view* Text :
         {&Run::X_New, &Run::Y_New, &Run::Z_New, &Run::X_Old, &Run::Y_Old, &Run::Z_Old})
        EXPECT_EQ(*Text, "");
}

TEST_F(Window, CancellingTheDialogKeepsTheEarlierFileNameAndBuffer) {
    WriteBytes(Dir.File("first.cnc"), "%\nX1\n");
    Choose(Dir.File("first.cnc"));
    {
        ModalAnswerer Cancel = CancelFileDialog();
        Form.Open_File->click();
        EXPECT_EQ(Cancel.Answered(), 1);
    }
    EXPECT_EQ(Run::Cnc_File, Dir.File("first.cnc"));
    EXPECT_EQ(Run::Dxf_File, Dir.File("first+3D.dxf"));
    EXPECT_EQ(ShownPath(Form), Dir.File("first.cnc"));
    EXPECT_EQ(Lines(Form.G_kod->Lines), (std::vector<std::string>{"%", "X1"}));
}

TEST_F(Window, AFileThatCannotBeOpenedChangesNothingAndIsReported) {
    WriteBytes(Dir.File("first.cnc"), "%\nX1\n");
    Choose(Dir.File("first.cnc"));
    WriteBytes(Dir.File("unreadable.cnc"), "%\nX2\n");
    ::chmod(Dir.File("unreadable.cnc").c_str(), 0);
    std::vector<std::pair<std::string, std::string>> Failures{
        {Dir.File("typed but missing.cnc"), "No such file or directory"}};
    if (::geteuid() != 0) // root reads every file
        Failures.push_back({Dir.File("unreadable.cnc"), "Permission denied"});
    for (const auto& [Path, Reason] : Failures) {
        const std::vector<SeenBox> Boxes = Choose(Path);
        ASSERT_EQ(Boxes.size(), 1u) << Path;
        EXPECT_EQ(Boxes[0].Text.toStdString(),
                  "Cannot open file \"" + Path + "\". " + Reason + ".");
        EXPECT_TRUE(Boxes[0].HasIcon);
        EXPECT_EQ(Run::Cnc_File, Dir.File("first.cnc"));
        EXPECT_EQ(Run::Dxf_File, Dir.File("first+3D.dxf"));
        EXPECT_EQ(ShownPath(Form), Dir.File("first.cnc"));
        EXPECT_EQ(Lines(Form.G_kod->Lines), (std::vector<std::string>{"%", "X1"}));
    }
}

TEST_F(Window, ConvertWritesTheChosenProgramWhateverTheEditBoxSays) {
    const std::string Program = Dir.File("four_lines.cnc");
    WriteBytes(Program, ReadBytes(DataFile("four_lines.cnc")));
    Choose(Program);
    Form.File_Name->SetText(Dir.File("other.cnc"));
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));

    ModalBoxDismisser Boxes;
    Form.Convert_Start->click();

    EXPECT_EQ(ReadBytes(Dir.File("four_lines+3D.dxf")), ReadBytes(DataFile("four_lines.dxf")));
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    EXPECT_EQ(Boxes.Seen()[0].Text, QString::fromUtf8("Процесс завершен успешно"));
    EXPECT_EQ(Form.Gauge1->Progress(), 100);
    EXPECT_FALSE(Form.isVisible());
}

TEST_F(Window, ReturnAndEnterPressTheFocusedButton) {
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));
    struct Key {
        Qt::Key Code;
        Qt::KeyboardModifiers Modifiers;
    };
    // The keys go to the focused control of the active window, as a user's do.
    const auto Press = [](QWidget* Focused, Key Pressed) {
        Focused->activateWindow();
        for (int I = 0; I < 200 && !Focused->isActiveWindow(); ++I)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        Focused->setFocus();
        QKeyEvent Event(QEvent::KeyPress, Pressed.Code, Pressed.Modifiers);
        QApplication::sendEvent(Focused, &Event);
    };
    for (const Key Key :
         {Key{Qt::Key_Return, Qt::NoModifier}, Key{Qt::Key_Enter, Qt::KeypadModifier}}) {
        {
            // Gone before the error box opens, which is the dismisser's alone.
            ModalAnswerer Cancel = CancelFileDialog();
            Press(Form.Open_File, Key);
            EXPECT_EQ(Cancel.Answered(), 1) << "the file dialog opens, key " << Key.Code;
        }

        ModalBoxDismisser Boxes;
        Press(Form.Convert_Start, Key);
        ASSERT_EQ(Boxes.Seen().size(), 1u) << "the run ends in the error box, key " << Key.Code;
        EXPECT_EQ(Boxes.Seen()[0].Text, "Cannot create file \"\". No such file or directory.");

        Press(Form.File_Name, Key);
        EXPECT_EQ(Boxes.Seen().size(), 1u) << "the edit box presses nothing";
    }
}

TEST_F(Window, ClosingTheWindowWritesNothing) {
    WriteBytes(Dir.File("part.cnc"), "%\nX1\n");
    Choose(Dir.File("part.cnc"));
    Form.show();
    ASSERT_TRUE(WaitForExposed(Form));
    EXPECT_TRUE(Form.close());
    QApplication::processEvents();
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part.cnc"});
}

TEST_F(Window, OnlyTheFirstActivationResetsCoordFound) {
    Run::Coord_Found = 1;
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(WaitForExposed(Form));
    for (int I = 0; I < 50 && Run::Coord_Found != 0; ++I)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(Run::Coord_Found, 0);

    // Another window takes the focus, then the user comes back.
    Run::Coord_Found = 1;
    QWidget Other;
    Other.show();
    Other.activateWindow();
    ASSERT_TRUE(WaitForExposed(Other));
    Form.activateWindow();
    for (int I = 0; I < 20; ++I)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(Form.isActiveWindow());
    EXPECT_EQ(Run::Coord_Found, 1);
}

} // namespace
