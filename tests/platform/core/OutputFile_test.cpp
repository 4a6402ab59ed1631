/*
 * Checks what a save does to owners, groups, mode bits and links when several users share a
 * machine. Each TargetCase builds its folder, names the target and says what the save must report
 * and what must hold afterwards. SaveTargets runs Make and Check as root in the test process and
 * the save alone in a child that has become Saver, so only the save is bound by Saver's rights;
 * without root these cases are skipped. A separate test kills a process in the middle of a write
 * and compares the folder with its earlier state.
 */
#include "Child.h"
#include "Exceptions.h"
#include "OutputFile.h"
#include "TStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Two users who share a group, as on a machine with several users: Other
// plants files and links, Saver converts a program.
const TestUser Other{1001, 1001, {1001, 1500}};
const TestUser Saver{1002, 1002, {1002, 1500}};
// Both users have this group in their lists, so a file can be open to Saver through its group
// alone.
constexpr gid_t SharedGroup = 1500;

// The bytes of the document that Save builds, 12 in all. Before has 26, so a write in place that
// did not shorten the file would leave a tail that the comparison finds.
const std::string Drawing = "0\r\nSECTION\r\n";
const std::string Before = "the drawing of yesterday\r\n";

std::string Save(const std::string& Target) {
    TStrings Document;
    Document.Add("0");
    Document.Add("SECTION");
    try {
        Document.SaveToFile(Target);
    } catch (const Exception& Error) {
        return Error.Message();
    }
    return "saved";
}

// The mode is set by chmod after creation, because the umask would take bits away at creation,
// such as the group's write bit of 02775 under a umask of 022.
void MakeFolder(const fs::path& Path, mode_t Mode, uid_t Owner, gid_t Group) {
    fs::create_directory(Path);
    ASSERT_EQ(::chown(Path.c_str(), Owner, Group), 0);
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
}

void MakeFile(const fs::path& Path, mode_t Mode, uid_t Owner, gid_t Group) {
    WriteBytes(Path.string(), Before);
    ASSERT_EQ(::chown(Path.c_str(), Owner, Group), 0);
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
}

void MakeLink(const fs::path& Path, const fs::path& To, uid_t Owner) {
    fs::create_symlink(To, Path);
    // lchown changes the link itself; chown would follow it, and fail where the link dangles.
    ASSERT_EQ(::lchown(Path.c_str(), Owner, Owner), 0);
}

// A sticky folder "shared" that everyone may write to, owned by root, and in
// it a link "part+3D.dxf" of LinkOwner's to Saver's own "home/.profile".
void MakeLinkInStickyFolder(const fs::path& D, uid_t LinkOwner) {
    // With the sticky bit (01000) everyone may add entries, but only an entry's owner, the
    // folder's owner or root may rename or remove one.
    MakeFolder(D / "shared", 01777, 0, 0);
    MakeFolder(D / "home", 0700, Saver.Uid, Saver.Gid);
    MakeFile(D / "home/.profile", 0644, Saver.Uid, Saver.Gid);
    MakeLink(D / "shared/part+3D.dxf", D / "home/.profile", LinkOwner);
}

// Uses lstat, so a link is described itself and not the file it names.
struct stat StatusOf(const fs::path& Path) {
    struct stat Status {};
    ::lstat(Path.c_str(), &Status);
    return Status;
}

// Whether the kernel refuses to open another user's file in a world-writable
// sticky folder with O_CREAT, as create-or-truncate does.
bool KernelProtectsRegularFiles() {
    // Stays 0, meaning no protection, where the kernel has no such setting and the file cannot be
    // read.
    int Level = 0;
    std::ifstream("/proc/sys/fs/protected_regular") >> Level;
    return Level > 0;
}

// One kind of target: the folder's content made by root, the name that
// Saver saves, what the save says, and what must hold afterwards.
struct TargetCase {
    const char* Name;
    std::function<void(const fs::path&)> Make;
    std::string Target;
    // A function and not a text, because one case's answer depends on a kernel setting that is
    // read when the test runs.
    std::function<std::string()> Expected; // "saved" or the reason of the error
    std::function<void(const fs::path&)> Check;
};

std::string Saved() {
    return "saved";
}
std::string Denied() {
    return "Permission denied";
}

const TargetCase TargetCases[] = {
    {"NewDrawing", [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver.Uid, Saver.Gid); },
     "job/part+3D.dxf", Saved,
     [](const fs::path& D) {
         EXPECT_EQ(ReadBytes(D / "job/part+3D.dxf"), Drawing);
         EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_uid, Saver.Uid);
     }},
    {"OwnDrawingReplacedByRenameKeepsItsGroupAndRights",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver.Uid, Saver.Gid);
         MakeFile(D / "job/part+3D.dxf", 0640, Saver.Uid, SharedGroup);
     },
     "job/part+3D.dxf", Saved,
     [](const fs::path& D) {
         const struct stat Status = StatusOf(D / "job/part+3D.dxf");
         EXPECT_EQ(ReadBytes(D / "job/part+3D.dxf"), Drawing);
         EXPECT_EQ(Status.st_mode & 07777, 0640u);
         // A file that Saver newly makes in job would get Saver's own group, so 1500 shows that
         // the group was carried over from the old drawing.
         EXPECT_EQ(Status.st_gid, SharedGroup);
     }},
    {"OwnReadOnlyDrawingIsRefused",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver.Uid, Saver.Gid);
         // Saver owns the folder and could put a new file in place of this one by a rename, so the
         // save has to heed the missing write bit of the file itself.
         MakeFile(D / "job/part+3D.dxf", 0444, Saver.Uid, Saver.Gid);
     },
     "job/part+3D.dxf", Denied,
     [](const fs::path& D) { EXPECT_EQ(ReadBytes(D / "job/part+3D.dxf"), Before); }},
    {"LinkOfAnotherUserInAStickyFolderIsNotFollowed",
     [](const fs::path& D) { MakeLinkInStickyFolder(D, Other.Uid); }, "shared/part+3D.dxf", Denied,
     [](const fs::path& D) {
         // Saver may write to this file, so only a refusal to follow the link keeps it unchanged.
         EXPECT_EQ(ReadBytes(D / "home/.profile"), Before);
         EXPECT_TRUE(fs::is_symlink(D / "shared/part+3D.dxf"));
     }},
    {"OwnLinkInAStickyFolderIsFollowed",
     [](const fs::path& D) { MakeLinkInStickyFolder(D, Saver.Uid); }, "shared/part+3D.dxf", Saved,
     [](const fs::path& D) {
         EXPECT_EQ(ReadBytes(D / "home/.profile"), Drawing);
         EXPECT_TRUE(fs::is_symlink(D / "shared/part+3D.dxf"));
     }},
    {"LinkOfTheStickyFoldersOwnerIsFollowed",
     [](const fs::path& D) {
         // The link is again not Saver's, but its owner also owns the folder, which sets this case
         // apart from the refused one.
         MakeFolder(D / "shared", 01777, Other.Uid, Other.Gid);
         MakeFile(D / "shared/real.dxf", 0666, Other.Uid, Other.Gid);
         MakeLink(D / "shared/part+3D.dxf", "real.dxf", Other.Uid);
     },
     "shared/part+3D.dxf", Saved,
     [](const fs::path& D) { EXPECT_EQ(ReadBytes(D / "shared/real.dxf"), Drawing); }},
    {"AnotherUsersOpenDrawingInAStickyFolderIsWrittenInPlace",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, 0, 0);
         MakeFile(D / "shared/part+3D.dxf", 0666, Other.Uid, Other.Gid);
     },
     "shared/part+3D.dxf", [] { return KernelProtectsRegularFiles() ? Denied() : Saved(); },
     [](const fs::path& D) {
         const struct stat Status = StatusOf(D / "shared/part+3D.dxf");
         // Saver may not rename over another user's entry here, so the bytes can only go into the
         // file itself. Where the kernel protects such files the open is refused and the old text
         // stays.
         EXPECT_EQ(ReadBytes(D / "shared/part+3D.dxf"),
                   KernelProtectsRegularFiles() ? Before : Drawing);
         EXPECT_EQ(Status.st_uid, Other.Uid);
         EXPECT_EQ(Status.st_mode & 07777, 0666u);
     }},
    {"DanglingLinkCreatesTheFileItNames",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver.Uid, Saver.Gid);
         // A relative link counts from the link's own folder, so the file that appears is
         // job/drawings.dxf.
         MakeLink(D / "job/part+3D.dxf", "drawings.dxf", Saver.Uid);
     },
     "job/part+3D.dxf", Saved,
     [](const fs::path& D) {
         EXPECT_TRUE(fs::is_symlink(D / "job/part+3D.dxf"));
         EXPECT_EQ(ReadBytes(D / "job/drawings.dxf"), Drawing);
     }},
    {"HardLinkedDrawingKeepsItsLinks",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver.Uid, Saver.Gid);
         MakeFile(D / "job/part+3D.dxf", 0644, Saver.Uid, Saver.Gid);
         fs::create_hard_link(D / "job/part+3D.dxf", D / "job/copy.dxf");
     },
     "job/part+3D.dxf", Saved,
     [](const fs::path& D) {
         // A rename would give the target a new inode: copy.dxf would keep the old bytes and the
         // link count would fall to 1.
         EXPECT_EQ(ReadBytes(D / "job/copy.dxf"), Drawing);
         EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_nlink, 2u);
     }},
    {"AnotherUsersDrawingInAGroupFolderKeepsItsOwner",
     [](const fs::path& D) {
         MakeFolder(D / "team", 02775, 0, SharedGroup);
         // Saver is neither the owner of the folder nor of the file and may write to both only as
         // a member of the group.
         MakeFile(D / "team/part+3D.dxf", 0664, Other.Uid, SharedGroup);
     },
     "team/part+3D.dxf", Saved,
     [](const fs::path& D) {
         const struct stat Status = StatusOf(D / "team/part+3D.dxf");
         EXPECT_EQ(ReadBytes(D / "team/part+3D.dxf"), Drawing);
         // A file put in place by a rename would belong to Saver, so the owner shows that the
         // existing file was written to.
         EXPECT_EQ(Status.st_uid, Other.Uid);
         EXPECT_EQ(Status.st_gid, SharedGroup);
         EXPECT_EQ(Status.st_mode & 07777, 0664u);
     }},
    {"WritableDrawingInAReadOnlyFolder",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver.Uid, Saver.Gid);
         MakeFile(D / "job/part+3D.dxf", 0644, Saver.Uid, Saver.Gid);
         // From here on Saver can make no new file in job, so the save has to do with the file
         // that is there.
         ASSERT_EQ(::chmod((D / "job").c_str(), 0555), 0);
     },
     "job/part+3D.dxf", Saved,
     [](const fs::path& D) { EXPECT_EQ(ReadBytes(D / "job/part+3D.dxf"), Drawing); }},
    {"NameOf250Bytes", [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver.Uid, Saver.Gid); },
     "job/" + std::string(243, 'n') + "+3D.dxf", Saved,
     [](const fs::path& D) {
         // 243 + 7 = 250 bytes, close to the usual limit of 255 for one name: a temporary name
         // that added more than 5 bytes to it would not fit.
         EXPECT_EQ(ReadBytes(D / "job" / (std::string(243, 'n') + "+3D.dxf")), Drawing);
     }},
};

// The entries of a folder and of the folders in it, without the folder's own
// name, sorted.
std::vector<std::string> Tree(const fs::path& Root) {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::recursive_directory_iterator(Root))
        Names.push_back(Entry.path().lexically_relative(Root).string());
    // The iterator gives the entries in no fixed order, and std::includes needs both lists sorted.
    std::sort(Names.begin(), Names.end());
    return Names;
}

void PrintTo(const TargetCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SaveTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SaveTargets, AreSavedAsTheUserExpects) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users are made up by root";
    TempDir Dir;
    // Lets Saver pass through the test's folder, without the right to write in it.
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    GetParam().Make(Dir.Path());
    // Taken after Make and before the save, so that a difference later comes from the save.
    const std::vector<std::string> Entries = Tree(Dir.Path());
    const std::string Target = Dir.File(GetParam().Target);

    const std::string Message = InChild([&] {
        if (!BecomeUser(Saver))
            return std::string("still root");
        return Save(Target);
    });

    const std::string Expected = GetParam().Expected();
    EXPECT_EQ(Message, Expected == "saved" ? Expected
                                           : "Cannot create file \"" + Target + "\". " + Expected);
    GetParam().Check(Dir.Path());
    const std::vector<std::string> After = Tree(Dir.Path());
    // Nothing is left beside the drawing; a new drawing is the one new entry.
    if (Entries.size() + 1 == After.size())
        EXPECT_TRUE(std::includes(After.begin(), After.end(), Entries.begin(), Entries.end()))
            << ::testing::PrintToString(After) << " from " << ::testing::PrintToString(Entries);
    else
        EXPECT_EQ(After, Entries);
}

INSTANTIATE_TEST_SUITE_P(OutputFile, SaveTargets, ::testing::ValuesIn(TargetCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A save killed while the new file is open and half written leaves the
// folder as it was: the unnamed file goes with the process.
TEST(OutputFile, AKilledSaveLeavesNothingBehind) {
    for (const bool OldDrawing : {false, true}) {
        TempDir Dir;
        const std::string Target = Dir.File("part+3D.dxf");
        if (OldDrawing)
            WriteBytes(Target, Before);
        const std::vector<std::string> Entries = Dir.Entries();

        int Ready[2];
        ASSERT_EQ(::pipe(Ready), 0);
        const pid_t Child = ::fork();
        if (Child == 0) {
            OutputFile File(Target);
            const std::string Block(1 << 20, 'x');
            // 1 MiB goes into the file, and then the child waits in pause with File still in
            // scope, so that no destructor runs before the kill.
            File.Write(Block.data(), Block.size());
            (void)!::write(Ready[1], "w", 1);
            ::pause();
            ::_exit(0);
        }
        char Byte = 0;
        // The byte comes only after Write has returned, so the kill falls after the data was
        // written. SIGKILL cannot be caught, which leaves the child no chance to tidy up.
        ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        ::close(Ready[0]);
        ::close(Ready[1]);

        // Holds for both rounds: an empty folder stays empty, and an old drawing stays the only
        // entry.
        EXPECT_EQ(Dir.Entries(), Entries) << "old drawing: " << OldDrawing;
        if (OldDrawing) {
            EXPECT_EQ(ReadBytes(Target), Before);
        }
    }
}

} // namespace
