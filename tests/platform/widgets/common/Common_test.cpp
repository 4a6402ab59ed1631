// What the widgets of both systems do alike, written once in
// platform/widgets/common/ and tested here in the Linux and the Windows build
// alike: the rules of the boxes' texts and of the title, a form's handlers
// run through the application's dispatch, the first activation, the memo's
// lines, the gauge's value and text, and the dialog's file types.

#include "FileTypes.h"
#include "FirstActivation.h"
#include "FormHandler.h"
#include "GaugeProgress.h"
#include "Messages.h"
#include "TApplication.h"
#include "TForm.h"
#include "TMemoStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <cstdlib>
#endif

namespace {

TEST(Common, TheErrorBoxAddsAFullStopAfterACharacterAboveIt) {
    const std::pair<std::string, std::string> Cases[] = {
        {"Stream write error", "Stream write error."},
        {"Cannot open file \"/a.cnc\". No such file or directory",
         "Cannot open file \"/a.cnc\". No such file or directory."},
        {"ends in a full stop.", "ends in a full stop."},
        {"ends in a dash -", "ends in a dash -"},
        {"ends in a digit 7", "ends in a digit 7."},
        {"ends in a slash /", "ends in a slash /."},
        {"ends in a Cyrillic letter \xd0\xb9", "ends in a Cyrillic letter \xd0\xb9."},
        {"", ""},
    };
    for (const auto& [Message, Shown] : Cases)
        EXPECT_EQ(ErrorBoxText(Message), Shown);
}

TEST(Common, AFailedAllocationIsOutOfMemoryAndAnyOtherErrorItsOwnText) {
    EXPECT_EQ(ErrorMessageOf(std::bad_alloc()), "Out of memory");
    EXPECT_EQ(ErrorMessageOf(std::runtime_error("Stream write error")), "Stream write error");
    EXPECT_EQ(TApplication::MessageOf(std::bad_alloc()), "Out of memory");
}

TEST(Common, TheTitleIsTheExecutablesNameUpToItsFirstFullStop) {
    const std::pair<std::string, std::string> Cases[] = {
        {"/usr/bin/quellor", "quellor"},
        {"/opt/QUELLOR.bin", "Quellor"},
        {"/opt/Quellor.3D.exe", "Quellor"},
        {"Run", "Run"},
        {"/x/\xd0\xa7\xd0\x9f\xd0\xa3", "\xd0\xa7\xd0\xbf\xd1\x83"}, // ЧПУ: Чпу
        {"/x/\xd0\xa7\xd0\x9f\xd0\xa3.exe",
         "\xd0\xa7\xd0\xbf\xd1\x83"}, // a first letter of two bytes
        {"/x/.hidden", ""},
        {"/x/Q", "Q"},
        {"", ""},
#ifdef _WIN32
        {"C:\\Program Files\\Quellor 3D\\QUELLOR.EXE", "Quellor"},
        {"C:\\jobs/Mixed\\QUELLOR.EXE", "Quellor"},
#else
        // A backslash is a character of a Linux name, not a separator.
        {"/opt/A\\QUELLOR", "A\\quellor"},
#endif
    };
    for (const auto& [Path, Title] : Cases)
        EXPECT_EQ(ApplicationTitleFor(Path), Title) << Path;
}

// A form with handlers that count their runs and keep their sender.
struct Probe : TObject, FirstActivation {
    void Handler(TObject* From) {
        ++Runs;
        Sender = From;
    }
    using FirstActivation::Activated;
    int Runs = 0;
    TObject* Sender = nullptr;
};

TEST(Common, AHandlerRunsWithItsSenderThroughTheDispatch) {
    Probe Form;
    TObject Button;
    const std::function<void()> Click = FormHandler(&Button, &Form, &Probe::Handler);
    Click();
    Click();
    EXPECT_EQ(Form.Runs, 2);
    EXPECT_EQ(Form.Sender, &Button);
}

TEST(Common, TheFirstActivationRunsItsHandlerOnceWithTheFormAsSender) {
    Probe Form;
    Form.SetOnActivate(&Form, &Probe::Handler);
    for (int Activation = 0; Activation < 3; ++Activation)
        Form.Activated();
    EXPECT_EQ(Form.Runs, 1);
    EXPECT_EQ(Form.Sender, static_cast<TObject*>(&Form));
}

// The memo's lines load and save through the line buffer, with the busy
// time around them; a load that fails leaves the lines as they were.
TEST(Common, TheMemosLinesLoadAndSaveAndAFailedLoadKeepsThem) {
    const TempDir Folder;
    WriteBytes(Folder.File("part.cnc"), "G01 X1 Y2\r\nG01 X3\n");
    TWinControl Window;
    TMemoStrings Lines(Window);
    Lines.LoadFromFile(Folder.File("part.cnc"));
    ASSERT_EQ(Lines.Count(), 2);
    EXPECT_EQ(std::string(Lines.Strings(1)), "G01 X3");
    EXPECT_ANY_THROW(Lines.LoadFromFile(Folder.File("missing.cnc")));
    EXPECT_EQ(Lines.Count(), 2);
    Lines.SaveToFile(Folder.File("part.dxf"));
    TMemoStrings Saved(Window);
    Saved.LoadFromFile(Folder.File("part.dxf"));
    ASSERT_EQ(Saved.Count(), 2);
    EXPECT_EQ(std::string(Saved.Strings(0)), "G01 X1 Y2");
    EXPECT_EQ(std::string(Saved.Strings(1)), "G01 X3");
}

struct Gauge : GaugeProgress {
    using GaugeProgress::TakeProgress;
};

TEST(Common, TheGaugeClampsItsPercentageAndFillsItsPartOfTheBar) {
    struct Case {
        int Set;
        bool Changed;
        int Shown;
        const char* Text;
        int Filled; // of 455 pixels
    };
    const Case Cases[] = {
        {0, false, 0, "0%", 0},     {38, true, 38, "38%", 172},    {38, false, 38, "38%", 172},
        {-5, true, 0, "0%", 0},     {130, true, 100, "100%", 455}, {100, false, 100, "100%", 455},
        {99, true, 99, "99%", 450},
    };
    Gauge Bar;
    for (const Case& Row : Cases) {
        EXPECT_EQ(Bar.TakeProgress(Row.Set), Row.Changed) << "set " << Row.Set;
        EXPECT_EQ(Bar.Progress(), Row.Shown) << "set " << Row.Set;
        EXPECT_EQ(Bar.ProgressText(), Row.Text) << "set " << Row.Set;
        EXPECT_EQ(Bar.FilledWidth(455), Row.Filled) << "set " << Row.Set;
    }
}

TEST(Common, TheDialogsFilterIsPairsOfDescriptionAndPattern) {
    struct Case {
        const char* Filter;
        std::vector<std::pair<std::string, std::string>> Types;
    };
    const Case Cases[] = {
        {"Cnc_Mill|*.cnc", {{"Cnc_Mill", "*.cnc"}}},
        {"Cnc_Mill|*.cnc|All|*", {{"Cnc_Mill", "*.cnc"}, {"All", "*"}}},
        {"Programs|*.cnc;*.nc", {{"Programs", "*.cnc;*.nc"}}},
        {"Cnc_Mill|*.cnc|Lonely", {{"Cnc_Mill", "*.cnc"}}},
        {"\xd0\xa7\xd0\x9f\xd0\xa3|*.cnc", {{"\xd0\xa7\xd0\x9f\xd0\xa3", "*.cnc"}}},
        {"|*.cnc", {{"", "*.cnc"}}},
        {"", {}},
    };
    for (const Case& Row : Cases) {
        std::vector<std::pair<std::string, std::string>> Seen;
        for (const FileType& Type : FileTypes(Row.Filter))
            Seen.emplace_back(Type.Description, Type.Pattern);
        EXPECT_EQ(Seen, Row.Types) << Row.Filter;
    }
}

} // namespace

// The tests run inside the application object, whose dispatch the handlers
// use; on Linux on Qt's offscreen platform.
int main(int argc, char** argv) {
#ifndef _WIN32
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TApplication Quellor(argc, argv);
    return RUN_ALL_TESTS();
}
