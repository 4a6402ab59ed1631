/*
 * Loads and saves TStrings lists against real files in a temporary folder, and pins down the exact
 * error texts, the bytes written and what is left in the folder. SaveError and LoadError turn an
 * Exception into its message, so that a test compares one string whether the call worked or not.
 * Work that must give up root or lower a limit runs in a forked child through InChild, which sends
 * its text back over a pipe, so the test process keeps its own rights and limits.
 */
#include "Exceptions.h"
#include "Files.h"
#include "TStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives "saved" when nothing was thrown, a text that matches no expected error; an exception of
// another type passes on to the test.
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

// SaveToFile turns this one line into the five bytes "EOF\r\n", which the tests compare with.
TStrings OneLine() {
    TStrings List;
    List.Add("EOF");
    return List;
}

TEST(Files, ExpandFileNameMakesANameAbsoluteAgainstTheCurrentFolder) {
    const std::string Cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ExpandFileName(""), "");
    EXPECT_EQ(ExpandFileName("part.dxf"), Cwd + "/part.dxf");
    // Nothing here creates /a or /a/b, so the name is folded without them: "." drops out, "b/.."
    // cancels, and /a/c.dxf is left.
    EXPECT_EQ(ExpandFileName("/a/./b/../c.dxf"), "/a/c.dxf");
}

TEST(Files, OpenErrorsNameTheFullPathAndTheSystemsReason) {
    TempDir Dir;
    EXPECT_EQ(LoadError(Dir.File("none.cnc")),
              "Cannot open file \"" + Dir.File("none.cnc") + "\". No such file or directory");
    // POSIX lets a folder be opened for reading, so a load that checked only the open would miss
    // this reason.
    EXPECT_EQ(LoadError(Dir.Path().string()),
              "Cannot open file \"" + Dir.Path().string() + "\". Is a directory");
    EXPECT_EQ(LoadError(""), "Cannot open file \"\". No such file or directory");
}

TEST(Files, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir Dir;
    // Opening a FIFO for reading blocks until a process opens it for writing. None does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo(Dir.File("pipe.cnc").c_str(), 0600), 0);
    EXPECT_EQ(LoadError(Dir.File("pipe.cnc")),
              "Cannot open file \"" + Dir.File("pipe.cnc") + "\". Not a regular file");
}

struct CreateCase {
    const char* Name;
    std::string Target; // relative to the test's folder, "" for an empty name
    std::string Reason;
};

class CreateErrors : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateErrors, NameTheFullPathAndLeaveNothingBehind) {
    TempDir Dir;
    // Made for each case, though only TargetIsAFolder aims at it, so that one check of the entries
    // serves them all.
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
                                                      "Is a directory"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Runs Work in a child process, so that it may give up rights or limits for
// good, and returns the text that it returned there.
std::string InChild(const std::function<std::string()>& Work) {
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return "no pipe";
    const pid_t Child = ::fork();
    // The child leaves by _exit, which skips the exit handlers and the unflushed stdio buffers
    // that fork copied from the test process.
    if (Child == 0) {
        ::close(Pipe[0]);
        const std::string Message = Work();
        (void)!::write(Pipe[1], Message.data(), Message.size());
        ::_exit(0);
    }
    ::close(Pipe[1]);
    // The parent has to close its own write end first: read reports the end of the data only when
    // no process holds that end open.
    std::string Message;
    char Buffer[256];
    // The pipe is emptied before the child is waited for; the other way round, a message larger
    // than the pipe's buffer would block both processes.
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Message.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    ::waitpid(Child, nullptr, 0);
    // Empty when the child died before it wrote, which then fails the caller's comparison.
    return Message;
}

// Runs Save as a user without the right to write to the test's folder: as
// root, in a child that has given up root; otherwise in this process, with
// the folder and the file made read-only.
std::string SaveWithoutRights(const std::string& Target, const TempDir& Dir) {
    ::chmod(Dir.Path().c_str(), 0555);
    // Root passes the permission checks whatever the mode bits say, so making things read-only
    // would not stop it.
    const std::string Message = ::geteuid() != 0 ? SaveError(OneLine(), Target) : InChild([&] {
        // The group goes first, because after setuid has given up root the process may no longer
        // change to a foreign group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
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
    // new.dxf needs the right to write to the folder; old.dxf exists and is read-only itself. Both
    // must end in the same words.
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
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked.
    std::filesystem::current_path(Cwd);
    EXPECT_EQ(Message, "Cannot create file \"" + Dir.File("missing/x.dxf") +
                           "\". No such file or directory");
}

TEST(Files, AnExistingFileIsReplacedKeepingItsRights) {
    TempDir Dir;
    // Longer than the five bytes that replace it, so that a leftover tail would show.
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
    // A rename onto the link's own name would turn the link into a plain file and leave real.dxf
    // old; the two checks together rule that out.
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
        // Passing the size limit raises SIGXFSZ, which ends a process by default; ignored, it lets
        // write fail with an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is 65536 bytes, while 100000 lines of 6 characters and a 2-byte line end need
        // 800000, so the write fails partway.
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
