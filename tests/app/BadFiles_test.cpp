// Files a user may pick that are no tidy G-code program, each through the
// window's own path: chosen in the dialog, loaded, converted and saved.

#include "ConversionState.h"
#include "MemoryBudget.h"
#include "Run.h"
#include "TForm1.h"
#include "TempDir.h"
#include "WindowDriver.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct BadFile {
    const char* Name;
    // Makes the file in the folder and returns the path the user types.
    std::function<std::string(const TempDir&)> Make;
    // The error box's text after the path, or "" when the file converts.
    std::string OpenReason;
    // For a file that converts: the number of LINEs and the end of the last one.
    std::size_t Entities = 0;
    std::vector<std::string> LastPoint = {};
};

std::function<std::string(const TempDir&)> FileOf(std::string Bytes,
                                                  std::string Name = "part.cnc") {
    return [Bytes, Name](const TempDir& Dir) {
        WriteBytes(Dir.File(Name), Bytes);
        return Dir.File(Name);
    };
}

void PrintTo(const BadFile& File, std::ostream* Out) {
    *Out << File.Name;
}

const std::string FiftyMegabytes(50 << 20, '7');

const BadFile BadFileCases[] = {
    {"EmptyFile", FileOf(""), "", 0},
    {"OnlyNulBytes", FileOf(std::string(1000, '\0')), "", 0},
    {"NulInTheMiddleOfALine",
     FileOf(std::string("%\nG0X1\0Y2\nX5\n", 13)),
     "",
     1,
     {"1", "0.000", "0.000"}},
    {"FiftyMegabyteSingleLine", FileOf("X" + FiftyMegabytes), "", 0},
    {"FiftyMegabyteLineIsReadAsItsFirst4096Characters",
     FileOf("%\nX1." + FiftyMegabytes + "\n"),
     "",
     1,
     {"1." + std::string(4093, '7'), "0.000", "0.000"}},
    {"Cp1251BytesAfterANumberAreLeftOut",
     FileOf("%\r\nX12\xcf\xf0\xee Y-3\xe4\xe5\xeb\r\n"),
     "",
     1,
     {"12", "-3", "0.000"}},
    {"InvalidUtf8KeepsTheAxis",
     FileOf("%\nZ\xff\xfe\xc3(\xe9)\n"),
     "",
     1,
     {"0.000", "0.000", "0.000"}},
    {"LoneCrBreaks", FileOf("%\rX1\rY2\r"), "", 2, {"1", "2", "0.000"}},
    {"SpacesAndNonAsciiInThePath",
     [](const TempDir& Dir) {
         fs::create_directory(Dir.Path() / "мои программы");
         return FileOf("%\nX1 Y2 Z3\n", "мои программы/деталь № 7.cnc")(Dir);
     },
     "",
     1,
     {"1", "2", "3"}},
    {"NameThatDoesNotExist", [](const TempDir& Dir) { return Dir.File("typed.cnc"); },
     "No such file or directory"},
    {"FifoNamedCnc",
     [](const TempDir& Dir) {
         ::mkfifo(Dir.File("pipe.cnc").c_str(), 0600);
         return Dir.File("pipe.cnc");
     },
     "Not a regular file"},
    {"DeviceNamedCnc",
     [](const TempDir& Dir) {
         fs::create_symlink("/dev/zero", Dir.File("zero.cnc"));
         return Dir.File("zero.cnc");
     },
     "Not a regular file"},
};

class BadFiles : public ::testing::TestWithParam<BadFile> {
protected:
    void SetUp() override {
        ResetConversionState();
        Form.show();
    }

    TempDir Dir;
    TForm1 Form;
};

TEST_P(BadFiles, EndInTheDrawingOrInTheErrorBox) {
    const BadFile& File = GetParam();
    const std::string Path = File.Make(Dir);

    QElapsedTimer Clock;
    Clock.start();
    const std::vector<SeenBox> OpenBoxes = Choose(Form, Path);
    EXPECT_LT(Clock.elapsed(), 10000) << "choosing the file returns at once";

    if (!File.OpenReason.empty()) {
        ASSERT_EQ(OpenBoxes.size(), 1u);
        EXPECT_EQ(OpenBoxes[0].Text.toStdString(),
                  "Cannot open file \"" + Path + "\". " + File.OpenReason + ".");
        EXPECT_TRUE(OpenBoxes[0].HasIcon);
        EXPECT_EQ(Run::Cnc_File, "") << "nothing changes";
        EXPECT_EQ(Form.G_kod->Lines.Count(), 0);
        EXPECT_TRUE(Form.isVisible());
        return;
    }

    ASSERT_TRUE(OpenBoxes.empty());
    const std::vector<SeenBox> RunBoxes = Convert(Form);
    ASSERT_EQ(RunBoxes.size(), 1u);
    EXPECT_FALSE(RunBoxes[0].HasIcon) << RunBoxes[0].Text.toStdString();

    const TStrings& Dxf = Form.DXF_3D->Lines;
    ASSERT_EQ(Dxf.Count(), static_cast<int>(26 + 16 * File.Entities));
    EXPECT_EQ(ReadBytes(Run::Dxf_File).size(), Dxf.SavedSize());
    if (File.Entities > 0) {
        const int Last = 23 + 16 * static_cast<int>(File.Entities - 1);
        EXPECT_EQ(Dxf.Strings(Last + 10), File.LastPoint[0]);
        EXPECT_EQ(Dxf.Strings(Last + 12), File.LastPoint[1]);
        EXPECT_EQ(Dxf.Strings(Last + 14), File.LastPoint[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, BadFiles, ::testing::ValuesIn(BadFileCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The dialog does not hand a folder to the program: typing its name opens it.
TEST(BadFolders, AFolderNamedCncIsOpenedByTheDialogNotLoaded) {
    TempDir Dir;
    fs::create_directory(Dir.Path() / "folder.cnc");
    TForm1 Form;
    QString Shown;
    int Answers = 0;
    ModalAnswerer Answer([&](QWidget* Window) {
        ++Answers;
        ASSERT_TRUE(TypeInFileDialog(Window, Dir.File("folder.cnc")));
        auto* Dialog = qobject_cast<QFileDialog*>(Window);
        Shown = Dialog->directory().absolutePath();
        const bool StillOpen = Dialog->isVisible();
        Dialog->reject();
        EXPECT_TRUE(StillOpen);
    });
    Form.Open_File->click();
    EXPECT_EQ(Answers, 1);
    EXPECT_EQ(Shown.toStdString(), Dir.File("folder.cnc"));
    EXPECT_EQ(Run::Cnc_File, "");
}

std::size_t ResidentBytes() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stoull(Line.substr(6)) * 1024;
    return 0;
}

// A small program whose drawing would take gigabytes: the drawing repeats the
// last coordinate texts for every line. Under a memory ceiling lowered for the
// test, the run ends in the error box, writes nothing and gives the memory of
// the drawing back; the window goes on working.
TEST(BadSizes, ADrawingLargerThanTheMemoryEndsInOutOfMemory) {
    TempDir Dir;
    std::string Program = "%\n";
    for (const char* Axis : {"X", "Y", "Z"})
        Program += Axis + ("1." + std::string(4093, '7')) + "\n";
    Program += std::string(250000, '\n'); // about 6 GB of drawing
    WriteBytes(Dir.File("part.cnc"), Program);
    WriteBytes(Dir.File("small.cnc"), "%\nX1\n");
    TForm1 Form;
    Form.show();
    ASSERT_TRUE(Choose(Form, Dir.File("part.cnc")).empty());

    const std::size_t Before = ResidentBytes();
    SetMemoryCeiling(Before + (256 << 20));
    const std::vector<SeenBox> Boxes = Convert(Form);
    SetMemoryCeiling(std::nullopt);

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text.toStdString(), "Out of memory.");
    EXPECT_TRUE(Boxes[0].HasIcon);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 0) << "the drawing is given up";
    EXPECT_LT(ResidentBytes(), Before + (64 << 20)) << "and its memory given back";
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"part.cnc", "small.cnc"}));

    ASSERT_TRUE(Choose(Form, Dir.File("small.cnc")).empty());
    const std::vector<SeenBox> Done = Convert(Form);
    ASSERT_EQ(Done.size(), 1u);
    EXPECT_FALSE(Done[0].HasIcon);
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 26 + 16);
}

struct SaveCase {
    const char* Name;
    std::function<void(const TempDir&)> Spoil; // between choosing and converting
    std::string Reason;
};

void PrintTo(const SaveCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class BadTargets : public ::testing::TestWithParam<SaveCase> {};

TEST_P(BadTargets, AreReportedAndLeaveTheWindowOpen) {
    TempDir Dir;
    fs::create_directory(Dir.Path() / "job");
    WriteBytes(Dir.File("job/part.cnc"), "%\nX1\n");
    TForm1 Form;
    Form.show();
    ASSERT_TRUE(Choose(Form, Dir.File("job/part.cnc")).empty());
    GetParam().Spoil(Dir);

    const std::vector<SeenBox> Boxes = Convert(Form);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text.toStdString(), "Cannot create file \"" + Dir.File("job/part+3D.dxf") +
                                               "\". " + GetParam().Reason + ".");
    EXPECT_TRUE(Boxes[0].HasIcon);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 26 + 16) << "the document stays whole";
}

INSTANTIATE_TEST_SUITE_P(
    Window, BadTargets,
    ::testing::Values(
        SaveCase{"TargetIsAFolder",
                 [](const TempDir& Dir) { fs::create_directory(Dir.Path() / "job/part+3D.dxf"); },
                 "Not a regular file"},
        SaveCase{"TargetIsAFifo",
                 [](const TempDir& Dir) { ::mkfifo(Dir.File("job/part+3D.dxf").c_str(), 0666); },
                 "Not a regular file"},
        SaveCase{"TargetFolderRemoved",
                 [](const TempDir& Dir) { fs::remove_all(Dir.Path() / "job"); },
                 "No such file or directory"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
