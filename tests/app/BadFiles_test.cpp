// Files a user may pick that are no tidy G-code program, each through the
// window's own path: chosen in the dialog, loaded, converted and saved. This
// file owns what the user sees for each: the drawing, or the error box and a
// window that stays usable; and the memory limits. Why a file is refused is
// owned below: tests/platform/files/Files_test.cpp for the load,
// OutputFile_test.cpp beside it for the save.

#include "Child.h"
#include "ConversionState.h"
#include "MemoryCgroup.h"
#include "Run.h"
#include "TForm1.h"
#include "TempDir.h"
#include "WindowDriver.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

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
    // A neighbour's link in a shared sticky folder, to a program that the
    // user may read but did not choose.
    {"NeighboursLinkInASharedStickyFolder",
     [](const TempDir& Dir) {
         WriteBytes(Dir.File("private.cnc"), "%\nX1\n");
         fs::create_directory(Dir.Path() / "shared");
         fs::permissions(Dir.Path() / "shared", fs::perms::all | fs::perms::sticky_bit);
         fs::create_symlink(Dir.File("private.cnc"), Dir.File("shared/job.cnc"));
         const auto Neighbour = UnusedIds(1);
         if (!Neighbour ||
             ::lchown(Dir.File("shared/job.cnc").c_str(), (*Neighbour)[0], (*Neighbour)[0]) != 0)
             ADD_FAILURE() << "a neighbour's link is made by root, of an id that no account has";
         return Dir.File("shared/job.cnc");
     },
     "Permission denied"},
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
        auto* Dialog = qobject_cast<QFileDialog*>(Window);
        if (!Dialog) {
            ADD_FAILURE() << "a box opened: " << Inspect(Window).Text.toStdString();
            Window->close(); // ends the box, so that the test fails instead of waiting
            return;
        }
        EXPECT_TRUE(TypeInFileDialog(Window, Dir.File("folder.cnc")));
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

// A figure of /proc/self/status, such as "VmRSS:", in bytes.
std::size_t StatusBytes(const std::string& Key) {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Key, 0) == 0)
            return std::stoull(Line.substr(Key.size())) * 1024;
    return 0;
}

std::size_t ResidentBytes() {
    return StatusBytes("VmRSS:");
}

std::size_t VirtualBytes() {
    return StatusBytes("VmSize:");
}

// A small program whose drawing has Entities LINEs, each with six coordinate
// texts of 4,095 characters: about 24 KiB a LINE.
std::string ProgramOfLongCoordinates(std::size_t Entities) {
    std::string Program = "%\n";
    for (const char* Axis : {"X", "Y", "Z"})
        Program += Axis + ("1." + std::string(4093, '7')) + "\n";
    return Program + std::string(Entities - 3, '\n');
}

constexpr std::size_t MiB = 1 << 20;

// In a child process that SetLimit puts under a memory limit, converts a
// program whose drawing would take a gigabyte, then a small one, as a user
// does; returns what the user saw, or why the limit cannot be set here
// ("skip: ..."). The child may take no more than the limit leaves.
std::string ConvertTooMuchUnder(const std::function<std::string()>& SetLimit) {
    TempDir Dir;
    WriteBytes(Dir.File("part.cnc"), ProgramOfLongCoordinates(40000));
    WriteBytes(Dir.File("small.cnc"), "%\nX1\n");
    return InChild([&] {
        if (const std::string Why = SetLimit(); !Why.empty())
            return "skip: " + Why;
        TForm1 Form;
        Form.show();
        if (!Choose(Form, Dir.File("part.cnc")).empty())
            return std::string("the program did not load");
        const std::size_t Before = ResidentBytes();
        const std::vector<SeenBox> Boxes = Convert(Form);

        std::ostringstream Seen;
        for (const SeenBox& Box : Boxes)
            Seen << "box \"" << Box.Text.toStdString() << (Box.HasIcon ? "\" with icon; " : "\"; ");
        Seen << (Form.isVisible() ? "window open; " : "window closed; ");
        Seen << "drawing of " << Form.DXF_3D->Lines.Count() << " lines; ";
        if (ResidentBytes() > Before + 64 * MiB)
            Seen << "its memory kept; ";
        Seen << "files:";
        for (const std::string& Name : Dir.Entries())
            Seen << " " << Name;

        if (!Choose(Form, Dir.File("small.cnc")).empty())
            return Seen.str() + "; the small program did not load";
        const std::vector<SeenBox> Done = Convert(Form);
        Seen << "; then " << Done.size() << " box, drawing of " << Form.DXF_3D->Lines.Count()
             << " lines";
        return Seen.str();
    });
}

// What the user sees when a drawing asks for more memory than a limit leaves:
// the run ends in the error box, writes nothing and gives the memory of the
// drawing back; the window goes on working.
const std::string OutOfMemorySeen =
    "box \"Out of memory.\" with icon; window open; drawing of 0 "
    "lines; files: part.cnc small.cnc; then 1 box, drawing of 42 lines";

void ExpectOutOfMemory(const std::string& Seen) {
    if (Seen.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << Seen;
    EXPECT_EQ(Seen, OutOfMemorySeen);
}

TEST(BadSizes, ADrawingBeyondTheAddressSpaceLimitEndsInOutOfMemory) {
    ExpectOutOfMemory(ConvertTooMuchUnder([]() -> std::string {
        const rlimit Limit{VirtualBytes() + 384 * MiB, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &Limit) != 0)
            return std::strerror(errno);
        // The limit holds where a mapping beyond it is refused; qemu-user
        // takes the limit and does not apply it.
        void* const Beyond = ::mmap(nullptr, 1024 * MiB, PROT_NONE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (Beyond == MAP_FAILED)
            return "";
        ::munmap(Beyond, 1024 * MiB);
        return "the address-space limit (RLIMIT_AS) is set but not applied here, as under "
               "qemu-user";
    }));
}

// The machine's available memory, as /proc/meminfo gives it, less a
// sixteenth of all memory: a machine of 16 GiB with 1,088 MiB available
// leaves 64 MiB for each growth. The figures are those of a file mounted over
// /proc/meminfo in the child's own mount namespace; they stay as they are
// while the drawing grows.
TEST(BadSizes, ADrawingBeyondTheMachinesAvailableMemoryEndsInOutOfMemory) {
    TempDir Dir;
    WriteBytes(Dir.File("meminfo"), "MemTotal:       16777216 kB\n"
                                    "MemFree:          524288 kB\n"
                                    "MemAvailable:    1114112 kB\n");
    ExpectOutOfMemory(ConvertTooMuchUnder([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(Dir.File("meminfo").c_str(), "/proc/meminfo", nullptr, MS_BIND, nullptr) != 0)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        return "";
    }));
}

TEST(BadSizes, ADrawingBeyondTheCgroupLimitEndsInOutOfMemory) {
    const MemoryCgroup Cgroup(384 * MiB);
    if (!Cgroup.Unavailable().empty())
        GTEST_SKIP() << Cgroup.Unavailable();
    ExpectOutOfMemory(ConvertTooMuchUnder([&] { return Cgroup.Enter(); }));
}

// The page cache of a cgroup counts as free memory: the clean pages of files
// just written are the first that the kernel reclaims when a process of the
// cgroup needs memory. A cgroup of 512 MiB whose cache holds 448 MiB converts
// a program whose drawing takes 160 MiB.
TEST(BadSizes, ACgroupFullOfPageCacheConvertsWhatFits) {
    const MemoryCgroup Cgroup(512 * MiB);
    if (!Cgroup.Unavailable().empty())
        GTEST_SKIP() << Cgroup.Unavailable();
    TempDir Dir;
    struct statfs Disk = {};
    if (::statfs(Dir.Path().c_str(), &Disk) != 0 || Disk.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << Dir.Path() << " is no disk: its files would take memory, not cache";
    WriteBytes(Dir.File("part.cnc"), ProgramOfLongCoordinates(6800));

    const std::string Seen = InChild([&] {
        if (const std::string Why = Cgroup.Enter(); !Why.empty())
            return "cannot enter the cgroup: " + Why;
        const std::string Block(64 * MiB, 'c');
        for (int I = 0; I < 7; ++I) {
            WriteBytes(Dir.File("cache" + std::to_string(I)), Block);
            const int File = ::open(Dir.File("cache" + std::to_string(I)).c_str(), O_RDONLY);
            ::fsync(File);
            ::close(File);
        }
        if (Cgroup.Usage() < 448 * MiB)
            return "the cache was not charged to the cgroup: " + std::to_string(Cgroup.Usage());
        TForm1 Form;
        Form.show();
        if (!Choose(Form, Dir.File("part.cnc")).empty())
            return std::string("the program did not load");
        const std::vector<SeenBox> Boxes = Convert(Form);
        std::ostringstream Shown;
        for (const SeenBox& Box : Boxes)
            Shown << "box \"" << Box.Text.toStdString()
                  << (Box.HasIcon ? "\" with icon; " : "\"; ");
        Shown << "drawing of " << Form.DXF_3D->Lines.Count() << " lines, "
              << (fs::exists(Dir.File("part+3D.dxf")) &&
                          fs::file_size(Dir.File("part+3D.dxf")) == Form.DXF_3D->Lines.SavedSize()
                      ? "saved"
                      : "not saved");
        return Shown.str();
    });
    EXPECT_EQ(Seen, "box \"Процесс завершен успешно\"; drawing of " +
                        std::to_string(26 + 16 * 6800) + " lines, saved");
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
