#include "Child.h"
#include "Exceptions.h"
#include "Files.h"
#include "TStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string SaveError(const TStrings& List, const std::string& FileName) {
    try {
        List.SaveToFile(FileName);
    } catch (const Exception& Error) {
        return Error.Message();
    }
    return "saved";
}

std::string LoadError(const std::string& FileName) {
    try {
        TStrings().LoadFromFile(FileName);
    } catch (const Exception& Error) {
        return Error.Message();
    }
    return "loaded";
}

TStrings OneLine() {
    TStrings List;
    List.Add("EOF");
    return List;
}

TEST(Files, ExpandFileNameMakesANameAbsoluteAgainstTheCurrentFolder) {
    const std::string Cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ExpandFileName(""), "");
    EXPECT_EQ(ExpandFileName("part.dxf"), Cwd + "/part.dxf");
    EXPECT_EQ(ExpandFileName("/a/./b/../c.dxf"), "/a/c.dxf");
}

TEST(Files, OpenErrorsNameTheFullPathAndTheSystemsReason) {
    TempDir Dir;
    EXPECT_EQ(LoadError(Dir.File("none.cnc")),
              "Cannot open file \"" + Dir.File("none.cnc") + "\". No such file or directory");
    EXPECT_EQ(LoadError(Dir.Path().string()),
              "Cannot open file \"" + Dir.Path().string() + "\". Is a directory");
    EXPECT_EQ(LoadError(""), "Cannot open file \"\". No such file or directory");
}

TEST(Files, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir Dir;
    ASSERT_EQ(::mkfifo(Dir.File("pipe.cnc").c_str(), 0600), 0);
    EXPECT_EQ(LoadError(Dir.File("pipe.cnc")),
              "Cannot open file \"" + Dir.File("pipe.cnc") + "\". Not a regular file");
}

// Files of the kernel's interfaces are regular in name only: their size is
// not their content.
TEST(Files, KernelInterfaceFilesAreNotRegularFiles) {
    for (const std::string Name :
         {"/proc/self/status", "/proc/version", "/sys/kernel/uevent_seqnum"}) {
        if (!std::filesystem::exists(Name))
            continue;
        EXPECT_EQ(LoadError(Name), "Cannot open file \"" + Name + "\". Not a regular file");
    }
}

// A program of 64 MiB, so that a read takes a while, whose lines are
// "G1 X1.000 Y2.000" after a first line "%".
std::string LargeProgram() {
    std::string Block;
    for (int I = 0; I < 4096; ++I)
        Block += "G1 X1.000 Y2.000\n";
    std::string Content = "%\n";
    for (int I = 0; I < 512; ++I)
        Content += Block;
    return Content;
}

void Append(const std::string& Program) {
    const int Fd = ::open(Program.c_str(), O_WRONLY | O_APPEND);
    for (;;)
        (void)!::write(Fd, "G1 X1.000 Y2.000\n", 17);
}

// Changes the X coordinates through a shared mapping, whose writes move
// neither the size nor, while the pages stay dirty, the change time. The
// descriptor is closed once the mapping is made.
void WriteThroughAMapping(const std::string& Program) {
    const int Fd = ::open(Program.c_str(), O_RDWR);
    struct stat Status {};
    ::fstat(Fd, &Status);
    const auto Size = static_cast<std::size_t>(Status.st_size);
    auto* Bytes =
        static_cast<char*>(::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0));
    ::close(Fd);
    for (std::size_t Line = 0;; Line = (Line + 1) % (Size / 17))
        Bytes[2 + 17 * Line + 4] ^= 2; // X1.000 and X3.000 in turn
}

// Opens the program for writing, writing nothing, as soon as a load holds a
// lease on it: the open breaks the lease and waits until the load gives it
// back.
void OpenDuringTheRead(const std::string& Program) {
    struct stat Status {};
    ::stat(Program.c_str(), &Status);
    const std::string Inode = ":" + std::to_string(Status.st_ino) + " ";
    for (;;) {
        std::ifstream Locks("/proc/locks");
        for (std::string Line; std::getline(Locks, Line);)
            if (Line.find("LEASE") != std::string::npos && Line.find(Inode) != std::string::npos)
                ::close(::open(Program.c_str(), O_WRONLY));
    }
}

// Another program writes the program while it is loaded.
struct WriterCase {
    const char* Name;
    void (*Write)(const std::string& Program); // runs in a child until it is killed
    bool LoadedByAnotherUser;                  // the owner gets a read lease, another user none
    std::string Reason;
};

void PrintTo(const WriterCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Loads the program until a load is refused: its message, "loaded" when none
// was, or what went wrong besides. A refused load leaves the list as it was.
std::string LoadUntilRefused(const std::string& Program) {
    for (int Attempt = 0; Attempt < 20; ++Attempt) {
        TStrings List;
        List.Add("kept");
        try {
            List.LoadFromFile(Program);
        } catch (const EFOpenError& Error) {
            return List.Count() == 1 && List.Strings(0) == "kept" ? Error.Message()
                                                                  : "the list changed";
        }
    }
    return "loaded";
}

class Writers : public ::testing::TestWithParam<WriterCase> {};

TEST_P(Writers, RefuseTheProgramAndLeaveTheListAsItWas) {
    if (GetParam().LoadedByAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "another user is made up by root";
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Program = Dir.File("program.cnc");
    WriteBytes(Program, LargeProgram());

    const pid_t Writer = ::fork();
    if (Writer == 0)
        GetParam().Write(Program);
    const std::string Message =
        !GetParam().LoadedByAnotherUser ? LoadUntilRefused(Program) : InChild([&] {
            if (!BecomeUser({65534, 65534, {}}))
                return std::string("still root");
            return LoadUntilRefused(Program);
        });
    ::kill(Writer, SIGKILL);
    ::waitpid(Writer, nullptr, 0);

    EXPECT_EQ(Message, "Cannot open file \"" + Program + "\". " + GetParam().Reason);
    // Once the writer is done, the same program loads.
    TStrings List;
    List.LoadFromFile(Program);
    EXPECT_GE(List.Count(), 1 + 512 * 4096);
}

const char* const OpenForWriting = "The file is open for writing in another program";

INSTANTIATE_TEST_SUITE_P(Files, Writers,
                         ::testing::Values(WriterCase{"AppendingToAnOwnProgram", Append, false,
                                                      OpenForWriting},
                                           WriterCase{"MappingAnOwnProgram", WriteThroughAMapping,
                                                      false, OpenForWriting},
                                           WriterCase{"OpeningAnOwnProgramDuringTheRead",
                                                      OpenDuringTheRead, false, OpenForWriting},
                                           WriterCase{"AppendingToAnotherUsersProgram", Append,
                                                      true, "The file changed while it was read"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A program that another program renames over while it is loaded: the load
// reads the file it opened, whole, though its change time moves when it
// loses its name.
TEST(Files, AProgramRenamedOverWhileItIsReadLoadsWhole) {
    TempDir Dir;
    const std::string Program = Dir.File("program.cnc");
    const std::string Content = LargeProgram();
    WriteBytes(Dir.File("a.cnc"), Content);
    WriteBytes(Dir.File("b.cnc"), Content);
    WriteBytes(Program, Content);
    const pid_t Renamer = ::fork();
    if (Renamer == 0) {
        for (;;)
            for (const char* Name : {"a.cnc", "b.cnc"}) {
                std::filesystem::create_hard_link(Dir.File(Name), Dir.File("next.cnc"));
                std::filesystem::rename(Dir.File("next.cnc"), Program);
            }
    }
    std::string Outcome = "loaded";
    for (int Attempt = 0; Attempt < 10 && Outcome == "loaded"; ++Attempt) {
        TStrings List;
        try {
            List.LoadFromFile(Program);
            if (List.Count() != 1 + 512 * 4096 || List.Strings(1) != "G1 X1.000 Y2.000")
                Outcome = "loaded wrongly";
        } catch (const EFOpenError& Error) {
            Outcome = Error.Message();
        }
    }
    ::kill(Renamer, SIGKILL);
    ::waitpid(Renamer, nullptr, 0);
    EXPECT_EQ(Outcome, "loaded");
}

struct CreateCase {
    const char* Name;
    std::string Target; // relative to the test's folder, "" for an empty name
    std::string Reason;
};

class CreateErrors : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateErrors, NameTheFullPathAndLeaveNothingBehind) {
    TempDir Dir;
    std::filesystem::create_directory(Dir.Path() / "folder.dxf");
    const std::string Target = GetParam().Target.empty() ? "" : Dir.File(GetParam().Target);
    EXPECT_EQ(SaveError(OneLine(), Target),
              "Cannot create file \"" + Target + "\". " + GetParam().Reason);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"folder.dxf"});
}

INSTANTIATE_TEST_SUITE_P(Files, CreateErrors,
                         ::testing::Values(CreateCase{"EmptyName", "", "No such file or directory"},
                                           CreateCase{"MissingFolder", "missing/part+3D.dxf",
                                                      "No such file or directory"},
                                           CreateCase{"TargetIsAFolder", "folder.dxf",
                                                      "Not a regular file"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Runs Save as a user without the right to write to the test's folder: as
// root, in a child that has given up root; otherwise in this process, with
// the folder and the file made read-only.
std::string SaveWithoutRights(const std::string& Target, const TempDir& Dir) {
    ::chmod(Dir.Path().c_str(), 0555);
    const std::string Message = ::geteuid() != 0 ? SaveError(OneLine(), Target) : InChild([&] {
        if (!BecomeUser({65534, 65534, {}}))
            return std::string("still root");
        return SaveError(OneLine(), Target);
    });
    ::chmod(Dir.Path().c_str(), 0755);
    return Message;
}

TEST(Files, NoRightToWriteIsACreateErrorAndKeepsTheFile) {
    TempDir Dir;
    WriteBytes(Dir.File("old.dxf"), "kept");
    ::chmod(Dir.File("old.dxf").c_str(), 0444);
    for (const std::string& Name : {std::string("new.dxf"), std::string("old.dxf")})
        EXPECT_EQ(SaveWithoutRights(Dir.File(Name), Dir),
                  "Cannot create file \"" + Dir.File(Name) + "\". Permission denied");
    EXPECT_EQ(ReadBytes(Dir.File("old.dxf")), "kept");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"old.dxf"});
}

TEST(Files, ARelativeTargetIsNamedByItsFullPath) {
    TempDir Dir;
    const auto Cwd = std::filesystem::current_path();
    std::filesystem::current_path(Dir.Path());
    const std::string Message = SaveError(OneLine(), "missing/x.dxf");
    std::filesystem::current_path(Cwd);
    EXPECT_EQ(Message, "Cannot create file \"" + Dir.File("missing/x.dxf") +
                           "\". No such file or directory");
}

TEST(Files, AnExistingFileIsReplacedKeepingItsRights) {
    TempDir Dir;
    WriteBytes(Dir.File("part.dxf"), "an older and longer drawing");
    ::chmod(Dir.File("part.dxf").c_str(), 0640);
    OneLine().SaveToFile(Dir.File("part.dxf"));
    EXPECT_EQ(ReadBytes(Dir.File("part.dxf")), "EOF\r\n");
    struct stat Status {};
    ASSERT_EQ(::stat(Dir.File("part.dxf").c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, 0640u);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part.dxf"});
}

TEST(Files, SavingThroughASymbolicLinkReplacesTheFileItNames) {
    TempDir Dir;
    WriteBytes(Dir.File("real.dxf"), "old");
    std::filesystem::create_symlink(Dir.File("real.dxf"), Dir.File("link.dxf"));
    OneLine().SaveToFile(Dir.File("link.dxf"));
    EXPECT_TRUE(std::filesystem::is_symlink(Dir.File("link.dxf")));
    EXPECT_EQ(ReadBytes(Dir.File("real.dxf")), "EOF\r\n");
}

// A real disk-full failure: a child process whose file size limit is smaller
// than the document saves over an existing file.
TEST(Files, AFailedWriteKeepsTheExistingFileAndLeavesNoTemporaryFile) {
    TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, "the drawing of yesterday\r\n");

    const std::string Message = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        TStrings Document;
        for (int I = 0; I < 100000; ++I)
            Document.Add("12.345");
        return SaveError(Document, Target);
    });

    EXPECT_EQ(Message, "Stream write error");
    EXPECT_EQ(ReadBytes(Target), "the drawing of yesterday\r\n");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
}

} // namespace
