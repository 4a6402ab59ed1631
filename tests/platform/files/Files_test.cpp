// The file boundary seen from the line buffer. This file owns the load: which
// files are read, which links are followed, and that a program another
// process is writing is loaded whole or refused (the Writers, Modified
// MomentsAgo and RenamedOver tables). For the save it owns only the texts of
// the errors (the full path and the system's reason) and the plain cases of
// keeping an old file: what a save does to each kind of target is
// OutputFile_test.cpp's.

#include "Child.h"
#include "Exceptions.h"
#include "Files.h"
#include "TStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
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
    EXPECT_EQ(LoadError(Dir.File("none.cnc/")),
              "Cannot open file \"" + Dir.File("none.cnc/") + "\". No such file or directory");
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

// A program of Blocks blocks of 4,096 lines "G1 X1.000 Y2.000" after a first
// line "%": 64 MiB for 512 blocks, so that a read takes a while; 1.3 MiB for
// 20, about the 80,000 lines of a large program, read in a moment.
std::string ProgramOf(int Blocks) {
    std::string Block;
    for (int I = 0; I < 4096; ++I)
        Block += "G1 X1.000 Y2.000\n";
    std::string Content = "%\n";
    for (int I = 0; I < Blocks; ++I)
        Content += Block;
    return Content;
}

std::string LargeProgram() {
    return ProgramOf(512);
}

const char* const OpenForWriting = "The file is open for writing in another program";
const char* const BeingWritten = "The file is being written by another program";
const char* const Changed = "The file changed while it was read";

void Append(const std::string& Program) {
    const int Fd = ::open(Program.c_str(), O_WRONLY | O_APPEND);
    for (;;)
        (void)!::write(Fd, "G1 X1.000 Y2.000\n", 17);
}

// Appends 241 lines, about 4 KB, every 5 ms, as a post-processor writing a
// program does: most loads fall between two writes.
void AppendInBursts(const std::string& Program) {
    std::string Burst;
    for (int I = 0; I < 241; ++I)
        Burst += "G1 X1.000 Y2.000\n";
    const int Fd = ::open(Program.c_str(), O_WRONLY | O_APPEND);
    for (;;) {
        (void)!::write(Fd, Burst.data(), Burst.size());
        ::usleep(5000);
    }
}

// The same, opening the program for each burst and closing it after: between
// two bursts nothing has it open for writing.
void AppendInBurstsReopening(const std::string& Program) {
    std::string Burst;
    for (int I = 0; I < 241; ++I)
        Burst += "G1 X1.000 Y2.000\n";
    for (;;) {
        const int Fd = ::open(Program.c_str(), O_WRONLY | O_APPEND);
        (void)!::write(Fd, Burst.data(), Burst.size());
        ::close(Fd);
        ::usleep(5000);
    }
}

// Writes a new and longer version over the program, 200 KB at once, then in
// bursts.
void Rewrite(const std::string& Program) {
    const int Fd = ::open(Program.c_str(), O_WRONLY | O_TRUNC);
    const std::string Start = ProgramOf(3);
    (void)!::write(Fd, Start.data(), Start.size());
    ::close(Fd);
    AppendInBursts(Program);
}

// Changes one X coordinate in place at a time, across the file, setting the
// modification time back after each change, as a program that keeps a file's
// times may: the size and the modification time stay as they were but for
// moments, only the change time moves.
void RewriteKeepingTheTime(const std::string& Program) {
    const int Fd = ::open(Program.c_str(), O_WRONLY);
    struct stat Status = {};
    ::fstat(Fd, &Status);
    const timespec Times[2] = {Status.st_atim, Status.st_mtim};
    const off_t Lines = Status.st_size / 17;
    for (off_t Change = 0;; ++Change) {
        const off_t Line = Change * 4096 % Lines;
        const char X = (Change * 4096 / Lines) % 2 == 0 ? '3' : '1';
        (void)!::pwrite(Fd, &X, 1, 2 + 17 * Line + 4);
        ::futimens(Fd, Times);
        ::usleep(100);
    }
}

// Changes the X coordinates through a shared mapping, whose writes move
// neither the size nor, while the pages stay dirty, the change time. The
// descriptor is closed once the mapping is made.
void WriteThroughAMapping(const std::string& Program) {
    const int Fd = ::open(Program.c_str(), O_RDWR);
    struct stat Status = {};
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
    struct stat Status = {};
    ::stat(Program.c_str(), &Status);
    const std::string Inode = ":" + std::to_string(Status.st_ino) + " ";
    for (;;) {
        std::ifstream Locks("/proc/locks");
        for (std::string Line; std::getline(Locks, Line);)
            if (Line.find("LEASE") != std::string::npos && Line.find(Inode) != std::string::npos)
                ::close(::open(Program.c_str(), O_WRONLY));
    }
}

// A bindfs mount of a folder: FUSE, through which the kernel sees no writer
// that writes the folder itself. Unmounted when it goes out of scope.
class BindMount {
public:
    BindMount(const std::string& Folder, const std::string& MountPoint) : mount_point_(MountPoint) {
        mounted_ =
            std::system(("bindfs '" + Folder + "' '" + MountPoint + "' 2>/dev/null").c_str()) == 0;
    }
    ~BindMount() {
        if (mounted_)
            ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string mount_point_;
    bool mounted_;
};

// Another program writes the program while it is loaded.
struct WriterCase {
    const char* Name;
    void (*Write)(const std::string& Program); // runs in a child until it is killed
    bool LoadedByAnotherUser;                  // the owner gets a read lease, another user none
    int Blocks;                                // the program's size (ProgramOf)
    bool ThroughFuse;      // loaded through a bindfs mount of the folder that the writer writes
    bool EveryLoadRefused; // the writer never pauses, so no load may convert part of it
    std::vector<std::string> Reasons; // the refusal gives one of them
};

void PrintTo(const WriterCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Loads the program until a load is refused: its message, "loaded" when none
// was, or what went wrong besides. A refused load leaves the list as it was.
// A writer that never ends is seen by every load: then the first load that is
// not refused ends the tries, "loaded", and three refusals are enough.
std::string LoadUntilRefused(const std::string& Program, bool EveryLoadRefused) {
    std::string Outcome = "loaded";
    for (int Attempt = 0; Attempt < (EveryLoadRefused ? 3 : 20); ++Attempt) {
        TStrings List;
        List.Add("kept");
        try {
            List.LoadFromFile(Program);
            if (EveryLoadRefused)
                return "loaded";
        } catch (const EFOpenError& Error) {
            Outcome = List.Count() == 1 && List.Strings(0) == "kept" ? Error.Message()
                                                                     : "the list changed";
            if (!EveryLoadRefused)
                return Outcome;
        }
    }
    return Outcome;
}

class Writers : public ::testing::TestWithParam<WriterCase> {};

TEST_P(Writers, RefuseTheProgramAndLeaveTheListAsItWas) {
    const WriterCase& Case = GetParam();
    if ((Case.LoadedByAnotherUser || Case.ThroughFuse) && ::geteuid() != 0)
        GTEST_SKIP() << "another user is made up, and FUSE mounted, by root";
    TempDir Dir;
    TempDir MountPoint;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Written = Dir.File("program.cnc");
    WriteBytes(Written, ProgramOf(Case.Blocks));
    std::optional<BindMount> Fuse;
    if (Case.ThroughFuse) {
        Fuse.emplace(Dir.Path().string(), MountPoint.Path().string());
        if (!Fuse->Mounted())
            GTEST_SKIP() << "bindfs cannot mount here";
    }
    const std::string Program = Case.ThroughFuse ? MountPoint.File("program.cnc") : Written;
    // The program is known to the mount, which keeps its status for a second.
    struct stat Known = {};
    ASSERT_EQ(::stat(Program.c_str(), &Known), 0);

    struct stat Unwritten = {};
    ASSERT_EQ(::stat(Written.c_str(), &Unwritten), 0);
    const pid_t Writer = ::fork();
    if (Writer == 0)
        Case.Write(Written);
    // A writer that never pauses is at work before the first load.
    for (int Wait = 0; Case.EveryLoadRefused && Wait < 1000; ++Wait) {
        struct stat Now = {};
        if (::stat(Written.c_str(), &Now) == 0 &&
            (Now.st_ctim.tv_sec != Unwritten.st_ctim.tv_sec ||
             Now.st_ctim.tv_nsec != Unwritten.st_ctim.tv_nsec))
            break;
        ::usleep(10000);
    }
    const std::string Message =
        !Case.LoadedByAnotherUser ? LoadUntilRefused(Program, Case.EveryLoadRefused) : InChild([&] {
            if (!BecomeUser({65534, 65534, {}}))
                return std::string("still root");
            return LoadUntilRefused(Program, Case.EveryLoadRefused);
        });
    ::kill(Writer, SIGKILL);
    ::waitpid(Writer, nullptr, 0);

    std::vector<std::string> Expected;
    for (const std::string& Reason : Case.Reasons)
        Expected.push_back("Cannot open file \"" + Program + "\". " + Reason);
    EXPECT_NE(std::find(Expected.begin(), Expected.end(), Message), Expected.end()) << Message;
    // Once the writer is done, the same program loads, whole.
    TStrings List;
    List.LoadFromFile(Program);
    const std::string Content = ReadBytes(Written);
    EXPECT_EQ(List.Count(),
              std::count(Content.begin(), Content.end(), '\n') + (Content.back() == '\n' ? 0 : 1));
    EXPECT_GE(List.Count(), 1 + Case.Blocks * 4096);
}

INSTANTIATE_TEST_SUITE_P(Files, Writers,
                         ::testing::Values(
                             // The lease is asked for after the quiet time: a write during it is
                             // seen first.
                             WriterCase{"AppendingToAnOwnProgram",
                                        Append,
                                        false,
                                        512,
                                        false,
                                        false,
                                        {OpenForWriting, BeingWritten}},
                             WriterCase{"MappingAnOwnProgram",
                                        WriteThroughAMapping,
                                        false,
                                        512,
                                        false,
                                        false,
                                        {OpenForWriting, BeingWritten}},
                             WriterCase{"OpeningAnOwnProgramDuringTheRead",
                                        OpenDuringTheRead,
                                        false,
                                        512,
                                        false,
                                        false,
                                        {OpenForWriting}},
                             // Writes overlap the long read, or fall in the quiet time before it.
                             WriterCase{"AppendingToAnotherUsersProgram",
                                        Append,
                                        true,
                                        512,
                                        false,
                                        true,
                                        {Changed, BeingWritten}},
                             WriterCase{"RewritingAnotherUsersProgramKeepingItsTime",
                                        RewriteKeepingTheTime,
                                        true,
                                        512,
                                        false,
                                        true,
                                        {Changed, BeingWritten}},
                             // Writes that fall between two loads' reads.
                             WriterCase{"AppendingInBurstsToAnotherUsersProgram",
                                        AppendInBursts,
                                        true,
                                        20,
                                        false,
                                        true,
                                        {BeingWritten}},
                             WriterCase{"AppendingInBurstsToAnOwnProgram",
                                        AppendInBurstsReopening,
                                        false,
                                        20,
                                        false,
                                        true,
                                        {OpenForWriting, BeingWritten}},
                             // FUSE shows no writer to the lease, and its status of the program
                             // may be a second old.
                             WriterCase{"AppendingInBurstsToAnOwnProgramThroughFuse",
                                        AppendInBursts,
                                        false,
                                        20,
                                        true,
                                        true,
                                        {BeingWritten, Changed}},
                             WriterCase{"RewritingAnOwnProgramThroughFuse",
                                        Rewrite,
                                        false,
                                        1,
                                        true,
                                        true,
                                        {BeingWritten, Changed}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A program modified moments ago is read once it has been left alone for the
// quiet time; one that changes during it is refused as being written. The
// loads are another user's, without a lease.
struct QuietCase {
    const char* Name;
    void (*During)(const TempDir& Dir); // half a second into the load
    std::string Outcome;
};

void PrintTo(const QuietCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ModifiedMomentsAgo : public ::testing::TestWithParam<QuietCase> {};

TEST_P(ModifiedMomentsAgo, IsLoadedWholeOnceLeftAloneOrRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user is made up by root";
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Program = Dir.File("program.cnc");
    WriteBytes(Program, ProgramOf(20));
    WriteBytes(Dir.File("next.cnc"), "%\nG1 X1.000 Y2.000\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, Program.c_str(), nullptr, 0), 0); // modified now

    const pid_t Other = ::fork();
    if (Other == 0) {
        ::usleep(500000);
        GetParam().During(Dir);
        ::_exit(0);
    }
    const std::string Outcome = InChild([&] {
        if (!BecomeUser({65534, 65534, {}}))
            return std::string("still root");
        TStrings List;
        try {
            List.LoadFromFile(Program);
        } catch (const Exception& Error) {
            return Error.Message();
        }
        return "loaded " + std::to_string(List.Count()) + " lines";
    });
    ::waitpid(Other, nullptr, 0);
    EXPECT_EQ(Outcome, GetParam().Outcome == "loaded"
                           ? "loaded " + std::to_string(1 + 20 * 4096) + " lines"
                           : "Cannot open file \"" + Program + "\". " + GetParam().Outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ModifiedMomentsAgo,
    ::testing::Values(QuietCase{"LeftAlone", [](const TempDir&) {}, "loaded"},
                      QuietCase{"AppendedToDuringTheQuietTime",
                                [](const TempDir& Dir) {
                                    std::ofstream(Dir.File("program.cnc"), std::ios::app)
                                        << "G1 X1.000 Y2.000\n";
                                },
                                BeingWritten},
                      // The file that was opened keeps its content: it is loaded.
                      QuietCase{"RenamedOverDuringTheQuietTime",
                                [](const TempDir& Dir) {
                                    std::filesystem::rename(Dir.File("next.cnc"),
                                                            Dir.File("program.cnc"));
                                },
                                "loaded"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A program that another program renames over while it is loaded: the load
// reads the file it opened, whole, though its change time moves when it
// loses its name. The owner holds a lease; another user has none.
class RenamedOver : public ::testing::TestWithParam<bool> {};

TEST_P(RenamedOver, AProgramRenamedOverWhileItIsReadLoadsWhole) {
    const bool LoadedByAnotherUser = GetParam();
    if (LoadedByAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "another user is made up by root";
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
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
    const auto LoadAll = [&] {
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
        return Outcome;
    };
    const std::string Outcome = !LoadedByAnotherUser ? LoadAll() : InChild([&] {
        if (!BecomeUser({65534, 65534, {}}))
            return std::string("still root");
        return LoadAll();
    });
    ::kill(Renamer, SIGKILL);
    ::waitpid(Renamer, nullptr, 0);
    EXPECT_EQ(Outcome, "loaded");
}

INSTANTIATE_TEST_SUITE_P(Files, RenamedOver, ::testing::Bool(), [](const auto& Info) {
    return std::string(Info.param ? "LoadedByAnotherUser" : "LoadedByItsOwner");
});

// Links in a shared sticky folder ("shared/", owned by root) that lead to the
// user's private program, loaded by the user: only the user's and the folder
// owner's links are followed, whatever fs.protected_symlinks says (the kernel
// judges world-writable folders alone).
struct LinkCase {
    const char* Name;
    mode_t Shared;      // the shared folder's mode
    uid_t LinkOwner;    // of the link "shared/job", which leads to "private"
    std::string Loaded; // relative to the test's folder
    bool Followed;
};

void PrintTo(const LinkCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

constexpr uid_t User = 60001, Neighbour = 60002;
constexpr gid_t Team = 60000;

class StickyFolderLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(StickyFolderLinks, AreFollowedWhenTheUserOrTheFolderOwnerMadeThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "users are made up by root";
    const LinkCase& Case = GetParam();
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    std::filesystem::create_directory(Dir.Path() / "private");
    WriteBytes(Dir.File("private/program.cnc"), "%\nX1\n");
    ASSERT_EQ(::chmod(Dir.File("private").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(Dir.File("private/program.cnc").c_str(), 0600), 0);
    for (const char* Name : {"private", "private/program.cnc"})
        ASSERT_EQ(::chown(Dir.File(Name).c_str(), User, User), 0);
    std::filesystem::create_directory(Dir.Path() / "shared");
    ASSERT_EQ(::chown(Dir.File("shared").c_str(), 0, Team), 0);
    ASSERT_EQ(::chmod(Dir.File("shared").c_str(), Case.Shared), 0);
    std::filesystem::create_directory_symlink("../private", Dir.File("shared/job"));
    ASSERT_EQ(::lchown(Dir.File("shared/job").c_str(), Case.LinkOwner, Case.LinkOwner), 0);
    std::filesystem::create_symlink("job/program.cnc", Dir.File("shared/job.cnc"));
    ASSERT_EQ(::lchown(Dir.File("shared/job.cnc").c_str(), Case.LinkOwner, Case.LinkOwner), 0);

    const std::string Loaded = Dir.File(Case.Loaded);
    const std::string Outcome = InChild([&] {
        if (!BecomeUser({User, User, {Team}}))
            return std::string("still root");
        return LoadError(Loaded);
    });
    EXPECT_EQ(Outcome,
              Case.Followed ? "loaded" : "Cannot open file \"" + Loaded + "\". Permission denied");
}

INSTANTIATE_TEST_SUITE_P(
    Files, StickyFolderLinks,
    ::testing::Values(LinkCase{"ANeighboursLinkInAWorldWritableStickyFolder", 01777, Neighbour,
                               "shared/job.cnc", false},
                      LinkCase{"ANeighboursLinkInAGroupWritableStickyFolder", 01770, Neighbour,
                               "shared/job.cnc", false},
                      LinkCase{"ANeighboursLinkInTheFolderPart", 01770, Neighbour,
                               "shared/job/program.cnc", false},
                      LinkCase{"TheUsersOwnLink", 01777, User, "shared/job.cnc", true},
                      LinkCase{"TheFolderOwnersLink", 01777, 0, "shared/job.cnc", true},
                      LinkCase{"ANeighboursLinkInAFolderWithoutTheStickyBit", 0777, Neighbour,
                               "shared/job.cnc", true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The lease is asked for once the quiet time has passed: another program that
// opens the program for writing meanwhile is not kept waiting for a lease to
// break, and the load then sees it and refuses.
TEST(Files, AWriterDuringTheQuietTimeIsNotKeptWaiting) {
    TempDir Dir;
    const std::string Program = Dir.File("program.cnc");
    WriteBytes(Program, "%\nG1 X1\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, Program.c_str(), nullptr, 0), 0); // modified now
    int Report[2];
    ASSERT_EQ(::pipe(Report), 0);
    const pid_t Writer = ::fork();
    if (Writer == 0) {
        ::usleep(500000);
        // With a lease held, an open for writing without waiting fails.
        const int Fd = ::open(Program.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const char Answer = Fd >= 0 ? 'o' : 'w';
        (void)!::write(Report[1], &Answer, 1);
        ::pause();
        ::_exit(0);
    }
    EXPECT_EQ(LoadError(Program), "Cannot open file \"" + Program +
                                      "\". The file is open for writing in another program");
    char Answer = 0;
    EXPECT_EQ(::read(Report[0], &Answer, 1), 1);
    ::kill(Writer, SIGKILL);
    ::waitpid(Writer, nullptr, 0);
    ::close(Report[0]);
    ::close(Report[1]);
    EXPECT_EQ(Answer, 'o') << "the writer had to wait for a lease";
}

// The reason of a failed open is the open's: naming the file may change errno
// on the way, as finding the current folder does when it has been removed.
TEST(Files, TheReasonIsTheOpensAlsoFromARemovedCurrentFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user is made up by root";
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0777), 0);
    WriteBytes(Dir.File("secret.cnc"), "%\nX1\n");
    ASSERT_EQ(::chmod(Dir.File("secret.cnc").c_str(), 0600), 0);
    const std::string Outcome = InChild([&] {
        if (!BecomeUser({65534, 65534, {}}))
            return std::string("still root");
        if (::mkdir(Dir.File("gone").c_str(), 0700) != 0 ||
            ::chdir(Dir.File("gone").c_str()) != 0 || ::rmdir(Dir.File("gone").c_str()) != 0)
            return std::string("no removed folder");
        return LoadError("../secret.cnc");
    });
    EXPECT_EQ(Outcome, "Cannot open file \"../secret.cnc\". Permission denied");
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
    struct stat Status = {};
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
