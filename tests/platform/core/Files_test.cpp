/*
 * Loads and saves TStrings lists against real files and compares error texts, bytes, mode bits and
 * the entries left in the folder. SaveError and LoadError reduce each call to one string, and
 * InChild runs the saves that need fewer rights or a size limit away from the test process. One
 * test forks a writer that appends to a program while it is being loaded, to show that a load
 * gives either the whole file or an error with the list untouched.
 */
#include "Child.h"
#include "Exceptions.h"
#include "Files.h"
#include "TStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The message of the Exception, or "saved" when none came, so that an unexpected success fails the
// comparison with a readable text.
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

// The smallest document the tests save; on disk it is "EOF\r\n".
TStrings OneLine() {
    TStrings List;
    List.Add("EOF");
    return List;
}

TEST(Files, ExpandFileNameMakesANameAbsoluteAgainstTheCurrentFolder) {
    const std::string Cwd = std::filesystem::current_path().string();
    // An empty name stays empty and does not turn into the current folder.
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
    // The quotes stay empty as well: the message puts no folder in for an empty name.
    EXPECT_EQ(LoadError(""), "Cannot open file \"\". No such file or directory");
}

TEST(Files, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir Dir;
    // No process opens the other end, so a load that waited for a writer would never return.
    ASSERT_EQ(::mkfifo(Dir.File("pipe.cnc").c_str(), 0600), 0);
    EXPECT_EQ(LoadError(Dir.File("pipe.cnc")),
              "Cannot open file \"" + Dir.File("pipe.cnc") + "\". Not a regular file");
}

// A program that another process is still writing: the load sees it grow
// and refuses it, leaving the list as it was.
TEST(Files, AProgramThatChangesWhileItIsReadIsRefused) {
    TempDir Dir;
    const std::string Program = Dir.File("growing.cnc");
    std::string Block;
    for (int I = 0; I < 4096; ++I)
        Block += "G1 X1.000 Y2.000\n";
    std::string Content = "%\n";
    for (int I = 0; I < 512; ++I) // 64 MiB, so that a read takes a while
        Content += Block;
    WriteBytes(Program, Content);

    const pid_t Writer = ::fork();
    if (Writer == 0) {
        // O_APPEND puts each write at the current end, so the program grows while the bytes
        // already there stay as they are.
        const int Fd = ::open(Program.c_str(), O_WRONLY | O_APPEND);
        // The loop has no end of its own and runs until the SIGKILL from the test. Each write adds
        // 64 bytes, three lines of 17 bytes and 13 bytes of a fourth, so the program may stop in
        // the middle of a line.
        for (;;)
            (void)!::write(Fd, Block.data(), 64);
    }
    // Each load that sees the program change must leave its list as it was.
    std::string Message;
    // A load can finish before the writer has begun, as fork does not settle which process runs
    // first. So there are up to 20 tries, and the first refusal ends them.
    for (int Attempt = 0; Attempt < 20 && Message.empty(); ++Attempt) {
        // A new list for each try, since a load that succeeds replaces "kept" with the program.
        TStrings List;
        List.Add("kept");
        try {
            List.LoadFromFile(Program);
        } catch (const EFOpenError& Error) {
            Message = Error.Message();
            ASSERT_EQ(List.Count(), 1);
            EXPECT_EQ(List.Strings(0), "kept");
        }
    }
    ::kill(Writer, SIGKILL);
    ::waitpid(Writer, nullptr, 0);

    // Message is still empty if none of the tries was refused. The writer has been killed and
    // waited for by now, so the file is at rest for the load that follows.
    EXPECT_EQ(Message, "Cannot open file \"" + Program + "\". The file changed while it was read");
    TStrings List;
    // Once the writer is done, the same program loads.
    List.LoadFromFile(Program);
    // The "%" line and 512 * 4096 = 2097152 blocks were there from the start, so the count is
    // above that number even without the writer's lines.
    EXPECT_GT(List.Count(), 512 * 4096);
}

struct CreateCase {
    const char* Name;
    std::string Target; // relative to the test's folder, "" for an empty name
    // The end of the message, after the quoted name.
    std::string Reason;
};

class CreateErrors : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateErrors, NameTheFullPathAndLeaveNothingBehind) {
    TempDir Dir;
    std::filesystem::create_directory(Dir.Path() / "folder.dxf");
    // The empty name is passed on as it is; joined to the folder it would no longer be empty.
    const std::string Target = GetParam().Target.empty() ? "" : Dir.File(GetParam().Target);
    EXPECT_EQ(SaveError(OneLine(), Target),
              "Cannot create file \"" + Target + "\". " + GetParam().Reason);
    // Neither a partial file nor the folder "missing" may have appeared.
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"folder.dxf"});
}

// GoogleTest builds the test names from this function's result, so each Name must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, CreateErrors,
                         ::testing::Values(CreateCase{"EmptyName", "", "No such file or directory"},
                                           CreateCase{"MissingFolder", "missing/part+3D.dxf",
                                                      "No such file or directory"},
                                           CreateCase{"TargetIsAFolder", "folder.dxf",
                                                      "Is a directory"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Runs Save as a user without the right to write to the test's folder: as
// root, in a child that has given up root; otherwise in this process, with
// the folder and the file made read-only.
std::string SaveWithoutRights(const std::string& Target, const TempDir& Dir) {
    ::chmod(Dir.Path().c_str(), 0555);
    const std::string Message = ::geteuid() != 0 ? SaveError(OneLine(), Target) : InChild([&] {
        // If root cannot be given up, this text takes the place of the expected error, and the
        // test fails instead of saving with root's rights.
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
    // new.dxf must not have come into being, not even empty.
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
    // The mask leaves the nine permission bits. A new file under the common umask of 022 would
    // have 0644, so 0640 shows that the old rights were kept.
    EXPECT_EQ(Status.st_mode & 0777, 0640u);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part.dxf"});
}

TEST(Files, SavingThroughASymbolicLinkReplacesTheFileItNames) {
    TempDir Dir;
    WriteBytes(Dir.File("real.dxf"), "old");
    std::filesystem::create_symlink(Dir.File("real.dxf"), Dir.File("link.dxf"));
    OneLine().SaveToFile(Dir.File("link.dxf"));
    EXPECT_TRUE(std::filesystem::is_symlink(Dir.File("link.dxf")));
    // The link names real.dxf, so the new bytes have to be there.
    EXPECT_EQ(ReadBytes(Dir.File("real.dxf")), "EOF\r\n");
}

// A real disk-full failure: a child process whose file size limit is smaller
// than the document saves over an existing file.
TEST(Files, AFailedWriteKeepsTheExistingFileAndLeavesNoTemporaryFile) {
    TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, "the drawing of yesterday\r\n");

    const std::string Message = InChild([&] {
        // Without this the signal for passing the size limit would end the child before the save
        // could report anything.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        TStrings Document;
        // 100000 lines of 8 bytes with their line ends make 800000 bytes, far above the limit of
        // 65536.
        for (int I = 0; I < 100000; ++I)
            Document.Add("12.345");
        return SaveError(Document, Target);
    });

    // This error names no file, unlike those for a target that cannot be created.
    EXPECT_EQ(Message, "Stream write error");
    EXPECT_EQ(ReadBytes(Target), "the drawing of yesterday\r\n");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
}

} // namespace
