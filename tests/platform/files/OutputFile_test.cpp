// What a save does to whatever the drawing's name leads to. This file owns
// the save's decisions: which targets are created, replaced, written in place
// or refused, as which user, with which rights, attributes and flags; what a
// failing system call (an attribute, the reservation) leaves; the lock
// against a second save; the hidden files of killed saves. A new kind of
// target or neighbour is a row of TargetCases, a new failing call a row of
// FaultCases.
//
// Its neighbours own the rest of the save: FileRights_test.cpp who may read
// a new drawing, for every kind of program, umask and folder; Files_test.cpp
// the texts of the errors and the links on sticks and shares whose owners
// come from the mount, killed_save.sh a kill at each system call,
// tests/app/disk_full.sh real full disks through the program,
// tests/app/BadFiles_test.cpp what the window shows for a drawing that cannot
// be saved.

#include "Acl.h"
#include "Child.h"
#include "Exceptions.h"
#include "FileDescriptor.h"
#include "FileRights.h"
#include "Files.h"
#include "HiddenFiles.h"
#include "OutputFile.h"
#include "SystemCallFaults.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Two users of the machine who share a group, as on a machine with several
// users: Other plants files and links, Saver converts a program. Each has a
// group of its own id, as useradd gives one; the ids are free ones, with no
// account behind them.
struct Accounts {
    TestUser Other;
    TestUser Saver;
    gid_t Team;
};

const Accounts& Users() {
    static const Accounts Made = [] {
        const auto Ids = UnusedIds(3);
        if (!Ids)
            return Accounts{{0, 0, {}}, {0, 0, {}}, 0};
        const id_t Other = (*Ids)[0], Saver = (*Ids)[1], Team = (*Ids)[2];
        return Accounts{{Other, Other, {Other, Team}}, {Saver, Saver, {Saver, Team}}, Team};
    }();
    return Made;
}
const TestUser& Other() {
    return Users().Other;
}
const TestUser& Saver() {
    return Users().Saver;
}

const std::string Drawing = "0\r\nSECTION\r\n";
const std::string Before = "the drawing of yesterday\r\n";

// Saves Drawing as Target, made from a program of Program's rights: "saved",
// or the error's message.
std::string Save(const std::string& Target, const FileRights& Program = {}) {
    try {
        OutputFile File(Target, Drawing.size(), Program);
        File.Write(Drawing.data(), Drawing.size());
        File.Commit();
    } catch (const Exception& Error) {
        return Error.Message();
    }
    return "saved";
}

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
    ASSERT_EQ(::lchown(Path.c_str(), Owner, Owner), 0);
}

// A sticky folder "shared" that everyone may write to, owned by root, and
// Saver's own folder "home".
void MakeSharedAndHome(const fs::path& D) {
    MakeFolder(D / "shared", 01777, 0, 0);
    MakeFolder(D / "home", 0700, Saver().Uid, Saver().Gid);
}

// The above, and in "shared" a link "part+3D.dxf" of LinkOwner's to Saver's
// own "home/.profile".
void MakeLinkInStickyFolder(const fs::path& D, uid_t LinkOwner) {
    MakeSharedAndHome(D);
    MakeFile(D / "home/.profile", 0644, Saver().Uid, Saver().Gid);
    MakeLink(D / "shared/part+3D.dxf", D / "home/.profile", LinkOwner);
}

// Saver's folder "job" with Saver's drawing "part+3D.dxf" in it.
void MakeOwnDrawing(const fs::path& D, mode_t Mode, gid_t Group) {
    MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
    MakeFile(D / "job/part+3D.dxf", Mode, Saver().Uid, Group);
}

// The ACL of a file of mode 0660 that lets User read and write it too:
// user::rw-, user:User:rw-, group::r--, mask::rw-, other::---.
std::string AclLetting(uid_t User) {
    return AclBytes({{AclEntry::Owner, 6},
                     {AclEntry::User, 6, User},
                     {AclEntry::OwningGroup, 4},
                     {AclEntry::Mask, 6},
                     {AclEntry::Others, 0}});
}

// Saver's program that a drawing is made from.
FileRights ProgramOf(mode_t Mode, gid_t Group, std::string Acl = "") {
    return FileRights{Saver().Uid, Group, Mode, std::move(Acl)};
}

// Whether User may open a file for reading.
bool ReadableBy(const TestUser& User, const fs::path& Path) {
    return InChild([&] {
               if (!BecomeUser(User))
                   return std::string("still root");
               const FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
               return std::string(File ? "readable" : "not readable");
           }) == "readable";
}

// An extended attribute of a file, or "none".
std::string Attribute(const fs::path& Path, const char* Name) {
    char Value[256];
    const ssize_t Size = ::lgetxattr(Path.c_str(), Name, Value, sizeof Value);
    return Size < 0 ? "none" : std::string(Value, static_cast<std::size_t>(Size));
}

void SetAttribute(const fs::path& Path, const char* Name, const std::string& Value) {
    ASSERT_EQ(::lsetxattr(Path.c_str(), Name, Value.data(), Value.size(), 0), 0) << Name;
}

// The inode flags of a file, as lsattr shows them.
int InodeFlags(const fs::path& Path) {
    const FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    int Flags = -1;
    return File && ::ioctl(File.get(), FS_IOC_GETFLAGS, &Flags) == 0 ? Flags : -1;
}

// Adds inode flags to a file or folder, as chattr does; the test is skipped
// where the file system has none, or refuses one of these (tmpfs has no
// synchronous writes).
void AddInodeFlags(const fs::path& Path, int Added) {
    const FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(File);
    int Flags = 0;
    if (::ioctl(File.get(), FS_IOC_GETFLAGS, &Flags) != 0)
        GTEST_SKIP() << "no inode flags on this file system";
    Flags |= Added;
    if (::ioctl(File.get(), FS_IOC_SETFLAGS, &Flags) != 0) {
        const int Error = errno;
        if (Error == EOPNOTSUPP || Error == ENOTTY)
            GTEST_SKIP() << "the file system of " << Path << " refuses the inode flags " << std::hex
                         << "0x" << Added << ": " << std::strerror(Error);
        FAIL() << "setting the inode flags of " << Path << ": " << std::strerror(Error);
    }
}

// chattr +A +S +d: no access times, synchronous writes, no dump.
constexpr int UserFlags = FS_NOATIME_FL | FS_SYNC_FL | FS_NODUMP_FL;

// A reader that holds a FIFO open and never reads, as long as the test runs.
FileDescriptor FifoReader;

void MakeFifo(const fs::path& Path, uid_t Owner) {
    ASSERT_EQ(::mkfifo(Path.c_str(), 0666), 0);
    ASSERT_EQ(::lchown(Path.c_str(), Owner, Owner), 0);
    ASSERT_EQ(::chmod(Path.c_str(), 0666), 0);
    FifoReader.reset(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(FifoReader);
}

void MakeSocket(const fs::path& Path) {
    static FileDescriptor Socket;
    Socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    ASSERT_LT(Path.string().size(), sizeof Address.sun_path);
    Path.string().copy(Address.sun_path, sizeof Address.sun_path - 1);
    ASSERT_EQ(::bind(Socket.get(), reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(::chmod(Path.c_str(), 0666), 0);
}

struct stat StatusOf(const fs::path& Path) {
    struct stat Status = {};
    ::lstat(Path.c_str(), &Status);
    return Status;
}

// What a save did to the file that the name leads to.
enum class Outcome {
    Created,        // a new file, the drawing
    Replaced,       // a new file, the drawing, in the old file's place
    WrittenInPlace, // the old file itself, holding the drawing
    Refused,        // the save failed; the old file, if any, is as it was
};

// One kind of target: the folder's content made by root, the name that Saver
// saves, the file it leads to, and what the save did to that file. The
// folder holds afterwards what it held before, and a created file.
struct TargetCase {
    const char* Name;
    std::function<void(const fs::path&)> Make;
    std::string Target;
    std::string File; // where the name leads, "" when it is Target itself
    Outcome Expected;
    std::string Reason = "";                                             // the reason of a refusal
    std::function<void(const fs::path&)> Check = [](const fs::path&) {}; // what else holds
    // The rights of the program that the drawing is made from; none by default.
    std::function<FileRights()> Program = [] { return FileRights{}; };
    mode_t Umask = 022;
};

const std::string Denied = "Permission denied";
const std::string NotRegular = "Not a regular file";

// A team folder "team" (set-group-ID, writable by the team, not sticky) and
// Saver's own folder "home" with a private "home/notes.txt" in it.
void MakeTeamAndHome(const fs::path& D) {
    MakeFolder(D / "team", 02775, 0, Users().Team);
    MakeFolder(D / "home", 0700, Saver().Uid, Saver().Gid);
    MakeFile(D / "home/notes.txt", 0600, Saver().Uid, Saver().Gid);
}

void ExpectMode(const fs::path& Path, mode_t Mode, uid_t Owner, gid_t Group) {
    const struct stat Status = StatusOf(Path);
    EXPECT_EQ(Status.st_mode & 07777, Mode) << Path;
    EXPECT_EQ(Status.st_uid, Owner) << Path;
    EXPECT_EQ(Status.st_gid, Group) << Path;
}

const TargetCase TargetCases[] = {
    {"NewDrawing", [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) { ExpectMode(D / "job/part+3D.dxf", 0644, Saver().Uid, Saver().Gid); }},
    // A new drawing has no right for group or others that its program lacks.
    {"NewDrawingOfAPrivateProgramIsPrivate",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) { EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_mode & 07777, 0600u); },
     [] { return ProgramOf(0600, Saver().Gid); }},
    // ... and takes the program's group, which members of the user's own
    // group, or of a set-group-ID folder's, may not be in.
    {"NewDrawingTakesTheProgramsGroup",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) { ExpectMode(D / "job/part+3D.dxf", 0640, Saver().Uid, Users().Team); },
     [] { return ProgramOf(0640, Users().Team); }},
    {"NewDrawingInASetGroupIdFolderTakesTheProgramsGroup",
     [](const fs::path& D) { MakeFolder(D / "drop", 02777, 0, Other().Gid); }, "drop/part+3D.dxf",
     "", Outcome::Created, "",
     [](const fs::path& D) { ExpectMode(D / "drop/part+3D.dxf", 0640, Saver().Uid, Users().Team); },
     [] { return ProgramOf(0640, Users().Team); }},
    // A group that the user is not in cannot be given: the drawing names it
    // in its ACL with the program's rights for it, and its own group gets
    // nothing (FileRights_test.cpp: who reads it).
    {"NewDrawingOfAProgramOfAGroupTheUserIsNotIn",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) {
         ExpectMode(D / "job/part+3D.dxf", 0640, Saver().Uid, Saver().Gid);
         EXPECT_EQ(AclOf((D / "job/part+3D.dxf").string()),
                   AclBytes({{AclEntry::Owner, 6},
                             {AclEntry::OwningGroup, 0},
                             {AclEntry::Group, 4, Other().Gid},
                             {AclEntry::Mask, 4},
                             {AclEntry::Others, 0}}));
         EXPECT_TRUE(ReadableBy(Other(), D / "job/part+3D.dxf"));
     },
     [] { return ProgramOf(0640, Other().Gid); }},
    {"NewDrawingUnderAStrictUmask",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) { EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_mode & 07777, 0600u); },
     [] { return ProgramOf(0644, Saver().Gid); }, 077},
    // An ACL entry that shuts one reader out of the program shuts them out
    // of the drawing: everyone else may read both.
    {"NewDrawingKeepsAnAclEntryThatShutsOneOut",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) {
         EXPECT_EQ(AclOf((D / "job/part+3D.dxf").string()),
                   AclBytes({{AclEntry::Owner, 6},
                             {AclEntry::User, 0, Other().Uid},
                             {AclEntry::OwningGroup, 4},
                             {AclEntry::Mask, 4},
                             {AclEntry::Others, 4}}));
         EXPECT_FALSE(ReadableBy(Other(), D / "job/part+3D.dxf"));
     },
     [] {
         return ProgramOf(0644, Saver().Gid,
                          AclBytes({{AclEntry::Owner, 6},
                                    {AclEntry::User, 0, Other().Uid},
                                    {AclEntry::OwningGroup, 4},
                                    {AclEntry::Mask, 4},
                                    {AclEntry::Others, 4}}));
     }},
    // The umask takes its share of an ACL: the owner's, the mask's (the
    // group class) and everyone else's; execute rights go.
    {"NewDrawingOfAProgramWithAnAclUnderAUmask",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) {
         EXPECT_EQ(AclOf((D / "job/part+3D.dxf").string()),
                   AclBytes({{AclEntry::Owner, 6},
                             {AclEntry::User, 6, Other().Uid},
                             {AclEntry::OwningGroup, 4},
                             {AclEntry::Mask, 4},
                             {AclEntry::Others, 0}}));
     },
     [] {
         return ProgramOf(0774, Saver().Gid,
                          AclBytes({{AclEntry::Owner, 7},
                                    {AclEntry::User, 6, Other().Uid},
                                    {AclEntry::OwningGroup, 4},
                                    {AclEntry::Mask, 7},
                                    {AclEntry::Others, 4}}));
     },
     027},
    // What a folder's default ACL would give a new file gives way to the
    // program's rights.
    {"NewDrawingInAFolderWithADefaultAcl",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
         SetAttribute(D / "job", "system.posix_acl_default", AclLetting(Other().Uid));
     },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) {
         EXPECT_EQ(AclOf((D / "job/part+3D.dxf").string()), "none");
         EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_mode & 07777, 0600u);
         EXPECT_FALSE(ReadableBy(Other(), D / "job/part+3D.dxf"));
     },
     [] { return ProgramOf(0600, Saver().Gid); }},
    {"OwnDrawingKeepsItsGroupAndRights",
     [](const fs::path& D) { MakeOwnDrawing(D, 0640, Users().Team); }, "job/part+3D.dxf", "",
     Outcome::Replaced, "",
     [](const fs::path& D) { ExpectMode(D / "job/part+3D.dxf", 0640, Saver().Uid, Users().Team); },
     [] { return ProgramOf(0600, Saver().Gid); }},
    {"OwnDrawingKeepsItsInodeFlags",
     [](const fs::path& D) {
         MakeOwnDrawing(D, 0644, Saver().Gid);
         AddInodeFlags(D / "job/part+3D.dxf", UserFlags);
     },
     "job/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) {
         EXPECT_EQ(InodeFlags(D / "job/part+3D.dxf") & UserFlags, UserFlags);
     }},
    // ext4 gives a new file these flags of its folder; the old file lacks them.
    {"OwnDrawingTakesNoInodeFlagOfItsFolder",
     [](const fs::path& D) {
         MakeOwnDrawing(D, 0644, Saver().Gid);
         AddInodeFlags(D / "job", UserFlags);
     },
     "job/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) { EXPECT_EQ(InodeFlags(D / "job/part+3D.dxf") & UserFlags, 0); }},
    {"OwnDrawingKeepsItsAclAndExtendedAttributes",
     [](const fs::path& D) {
         MakeOwnDrawing(D, 0660, Saver().Gid);
         SetAttribute(D / "job/part+3D.dxf", "system.posix_acl_access", AclLetting(Other().Uid));
         SetAttribute(D / "job/part+3D.dxf", "user.note", "milled on Tuesday");
     },
     "job/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) {
         EXPECT_EQ(Attribute(D / "job/part+3D.dxf", "system.posix_acl_access"),
                   AclLetting(Other().Uid));
         EXPECT_EQ(Attribute(D / "job/part+3D.dxf", "user.note"), "milled on Tuesday");
         EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_mode & 07777, 0660u);
     }},
    {"OwnDrawingWithoutAnAclInAFolderWithADefaultAcl",
     [](const fs::path& D) {
         MakeOwnDrawing(D, 0644, Saver().Gid);
         SetAttribute(D / "job", "system.posix_acl_default", AclLetting(Other().Uid));
     },
     "job/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) {
         EXPECT_EQ(Attribute(D / "job/part+3D.dxf", "system.posix_acl_access"), "none");
         EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_mode & 07777, 0644u);
     }},
    {"OwnDrawingWithAnAttributeOnlyRootMaySet",
     [](const fs::path& D) {
         MakeOwnDrawing(D, 0644, Saver().Gid);
         SetAttribute(D / "job/part+3D.dxf", "security.quellor-test", "set by root");
     },
     "job/part+3D.dxf", "", Outcome::WrittenInPlace, "",
     [](const fs::path& D) {
         EXPECT_EQ(Attribute(D / "job/part+3D.dxf", "security.quellor-test"), "set by root");
     }},
    {"OwnDrawingOfAGroupTheUserIsNotIn",
     [](const fs::path& D) { MakeOwnDrawing(D, 0644, Other().Gid); }, "job/part+3D.dxf", "",
     Outcome::WrittenInPlace, "",
     [](const fs::path& D) { EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_gid, Other().Gid); }},
    {"OwnReadOnlyDrawing", [](const fs::path& D) { MakeOwnDrawing(D, 0444, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Refused, Denied},
    {"HardLinkedOwnDrawingKeepsItsLinks",
     [](const fs::path& D) {
         MakeOwnDrawing(D, 0644, Saver().Gid);
         fs::create_hard_link(D / "job/part+3D.dxf", D / "job/copy.dxf");
     },
     "job/part+3D.dxf", "", Outcome::WrittenInPlace, "",
     [](const fs::path& D) {
         EXPECT_EQ(ReadBytes(D / "job/copy.dxf"), Drawing);
         EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_nlink, 2u);
     }},
    {"WritableDrawingInAReadOnlyFolder",
     [](const fs::path& D) {
         MakeOwnDrawing(D, 0644, Saver().Gid);
         ASSERT_EQ(::chmod((D / "job").c_str(), 0555), 0);
     },
     "job/part+3D.dxf", "", Outcome::WrittenInPlace},
    {"NameOf250Bytes",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/" + std::string(243, 'n') + "+3D.dxf", "", Outcome::Created},
    {"DanglingOwnLinkCreatesTheFileItNames",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
         MakeLink(D / "job/part+3D.dxf", "drawings.dxf", Saver().Uid);
     },
     "job/part+3D.dxf", "job/drawings.dxf", Outcome::Created, "",
     [](const fs::path& D) { EXPECT_TRUE(fs::is_symlink(D / "job/part+3D.dxf")); }},
    {"DotAndDotDotInTheName",
     [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/../job/./part+3D.dxf", "job/part+3D.dxf", Outcome::Created},
    {"OwnRelativeLinkThroughDotDot",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
         MakeFolder(D / "out", 0755, Saver().Uid, Saver().Gid);
         MakeLink(D / "job/part+3D.dxf", "../out/./part.dxf", Saver().Uid);
     },
     "job/part+3D.dxf", "out/part.dxf", Outcome::Created},
    {"LinkLoop",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
         MakeLink(D / "job/part+3D.dxf", "part+3D.dxf", Saver().Uid);
     },
     "job/part+3D.dxf", "", Outcome::Refused, "Too many levels of symbolic links"},
    {"FileInTheFolderPart", [](const fs::path& D) { MakeOwnDrawing(D, 0644, Saver().Gid); },
     "job/part+3D.dxf/part+3D.dxf", "job/part+3D.dxf", Outcome::Refused, "Not a directory"},

    // Neighbours in a team folder: links are followed only when the user or
    // root made them; a file that a neighbour may have planted is written in
    // place only when that shows nobody what the program hides, else replaced
    // by a new drawing of the user's.
    {"NeighboursLinkInATeamFolder",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeLink(D / "team/part+3D.dxf", D / "home/notes.txt", Other().Uid);
     },
     "team/part+3D.dxf", "home/notes.txt", Outcome::Refused, Denied},
    {"NeighboursFolderLinkInATeamFolder",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeLink(D / "team/job", D / "home", Other().Uid);
     },
     "team/job/notes.txt", "home/notes.txt", Outcome::Refused, Denied},
    // A team mate may have renamed a link of the user's to the name.
    {"OwnLinkInATeamFolder",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeLink(D / "team/part+3D.dxf", D / "home/notes.txt", Saver().Uid);
     },
     "team/part+3D.dxf", "home/notes.txt", Outcome::Refused, Denied},
    {"RootsLinkInATeamFolder",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeLink(D / "team/part+3D.dxf", D / "home/part+3D.dxf", 0);
     },
     "team/part+3D.dxf", "home/part+3D.dxf", Outcome::Created},
    // A drop folder that a colleague owns and writes alone.
    {"NeighboursLinkInTheirDropFolder",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeFolder(D / "drop", 0755, Other().Uid, Other().Gid);
         MakeLink(D / "drop/part+3D.dxf", D / "home/notes.txt", Other().Uid);
     },
     "drop/part+3D.dxf", "home/notes.txt", Outcome::Refused, Denied},
    {"HardLinkToAnOwnFilePlantedInATeamFolder",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         fs::create_hard_link(D / "home/notes.txt", D / "team/part+3D.dxf");
     },
     "team/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) {
         EXPECT_EQ(ReadBytes(D / "home/notes.txt"), Before);
         EXPECT_EQ(StatusOf(D / "home/notes.txt").st_nlink, 1u);
         ExpectMode(D / "team/part+3D.dxf", 0600, Saver().Uid, Saver().Gid);
     },
     [] { return ProgramOf(0600, Saver().Gid); }},
    // A team mate may have renamed a file of the user's to the name, one
    // that the team may read: the private program's drawing does not take
    // its rights.
    {"OwnDrawingRenamedToAPrivateProgramsDrawingInATeamFolder",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeFile(D / "team/secret+3D.dxf", 0640, Saver().Uid, Users().Team);
     },
     "team/secret+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) {
         ExpectMode(D / "team/secret+3D.dxf", 0600, Saver().Uid, Saver().Gid);
         EXPECT_FALSE(ReadableBy(Other(), D / "team/secret+3D.dxf"));
     },
     [] { return ProgramOf(0600, Saver().Gid); }},
    {"OwnDrawingInATeamFolderForAProgramOfTheTeam",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeFile(D / "team/part+3D.dxf", 0660, Saver().Uid, Users().Team);
     },
     "team/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) { ExpectMode(D / "team/part+3D.dxf", 0660, Saver().Uid, Users().Team); },
     [] { return ProgramOf(0640, Users().Team); }},
    {"NeighboursFileInATeamFolderForAPrivateProgram",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeFile(D / "team/secret+3D.dxf", 0666, Other().Uid, Other().Gid);
     },
     "team/secret+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) {
         ExpectMode(D / "team/secret+3D.dxf", 0600, Saver().Uid, Saver().Gid);
         EXPECT_FALSE(ReadableBy(Other(), D / "team/secret+3D.dxf"));
     },
     [] { return ProgramOf(0600, Saver().Gid); }},
    // The team's drawing of a program that the whole team reads, converted
    // again by another member: it keeps its owner.
    {"TeamMatesDrawingForAProgramOfTheTeam",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeFile(D / "team/part+3D.dxf", 0664, Other().Uid, Users().Team);
     },
     "team/part+3D.dxf", "", Outcome::WrittenInPlace, "",
     [](const fs::path& D) { ExpectMode(D / "team/part+3D.dxf", 0664, Other().Uid, Users().Team); },
     [] { return ProgramOf(0664, Users().Team); }},
    // ... but not when everyone may read the drawing and only the team the program.
    {"TeamMatesPublicDrawingForAProgramOfTheTeamOnly",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeFile(D / "team/part+3D.dxf", 0664, Other().Uid, Users().Team);
     },
     "team/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) { ExpectMode(D / "team/part+3D.dxf", 0640, Saver().Uid, Users().Team); },
     [] { return ProgramOf(0660, Users().Team); }},
    // A team mate's drawing that the team may not write, of a program that
    // everyone reads: a new drawing of the user's takes its place.
    {"TeamMatesReadOnlyDrawingForAProgramThatEveryoneReads",
     [](const fs::path& D) {
         MakeTeamAndHome(D);
         MakeFile(D / "team/part+3D.dxf", 0644, Other().Uid, Users().Team);
     },
     "team/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) { ExpectMode(D / "team/part+3D.dxf", 0644, Saver().Uid, Users().Team); },
     [] { return ProgramOf(0664, Users().Team); }},
    // A folder of a neighbour's that they have made read-only for now: they
    // may write to it again whenever they choose.
    {"NeighboursDrawingInTheirReadOnlyFolder",
     [](const fs::path& D) {
         MakeFolder(D / "drop", 0755, Other().Uid, Other().Gid);
         MakeFile(D / "drop/part+3D.dxf", 0666, Other().Uid, Other().Gid);
         ASSERT_EQ(::chmod((D / "drop").c_str(), 0555), 0);
     },
     "drop/part+3D.dxf", "", Outcome::Refused, Denied, [](const fs::path&) {},
     [] { return ProgramOf(0600, Saver().Gid); }},
    {"NeighboursDrawingInAFolderOnlyTheyMayWrite",
     [](const fs::path& D) {
         MakeFolder(D / "drop", 0755, Other().Uid, Other().Gid);
         MakeFile(D / "drop/part+3D.dxf", 0666, Other().Uid, Other().Gid);
     },
     "drop/part+3D.dxf", "", Outcome::Refused, Denied, [](const fs::path&) {},
     [] { return ProgramOf(0600, Saver().Gid); }},

    // Neighbours in a shared sticky folder.
    {"LinkOfAnotherUserInAStickyFolder",
     [](const fs::path& D) { MakeLinkInStickyFolder(D, Other().Uid); }, "shared/part+3D.dxf",
     "home/.profile", Outcome::Refused, Denied},
    {"OwnLinkInAStickyFolder", [](const fs::path& D) { MakeLinkInStickyFolder(D, Saver().Uid); },
     "shared/part+3D.dxf", "home/.profile", Outcome::Replaced, "",
     [](const fs::path& D) { EXPECT_TRUE(fs::is_symlink(D / "shared/part+3D.dxf")); }},
    {"LinkOfAnotherUserWhoOwnsTheStickyFolder",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, Other().Uid, Other().Gid);
         MakeFile(D / "shared/real.dxf", 0666, Other().Uid, Other().Gid);
         MakeLink(D / "shared/part+3D.dxf", "real.dxf", Other().Uid);
     },
     "shared/part+3D.dxf", "shared/real.dxf", Outcome::Refused, Denied},
    {"AnotherUsersFileInAStickyFolder",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, 0, 0);
         MakeFile(D / "shared/part+3D.dxf", 0666, Other().Uid, Other().Gid);
     },
     "shared/part+3D.dxf", "", Outcome::Refused, Denied, [](const fs::path&) {},
     [] { return ProgramOf(0600, Saver().Gid); }},
    {"AnotherUsersFileInAStickyFolderForAProgramThatEveryoneReads",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, 0, 0);
         MakeFile(D / "shared/part+3D.dxf", 0666, Other().Uid, Other().Gid);
     },
     "shared/part+3D.dxf", "", Outcome::WrittenInPlace, "",
     [](const fs::path& D) { EXPECT_EQ(StatusOf(D / "shared/part+3D.dxf").st_uid, Other().Uid); },
     [] { return ProgramOf(0644, Saver().Gid); }},
    {"HardLinkToAnOwnFilePlantedInAStickyFolder",
     [](const fs::path& D) {
         MakeSharedAndHome(D);
         MakeFile(D / "home/notes.txt", 0644, Saver().Uid, Saver().Gid);
         fs::create_hard_link(D / "home/notes.txt", D / "shared/part+3D.dxf");
     },
     "shared/part+3D.dxf", "", Outcome::Replaced, "",
     [](const fs::path& D) {
         EXPECT_EQ(ReadBytes(D / "home/notes.txt"), Before);
         EXPECT_EQ(StatusOf(D / "home/notes.txt").st_nlink, 1u);
     }},
    // A second name of a link of the user's, which anyone may have made.
    {"SecondNameOfAnOwnLinkInAStickyFolder",
     [](const fs::path& D) {
         MakeSharedAndHome(D);
         MakeFile(D / "home/notes.txt", 0644, Saver().Uid, Saver().Gid);
         MakeLink(D / "shared/mine", D / "home/notes.txt", Saver().Uid);
         ASSERT_EQ(::link((D / "shared/mine").c_str(), (D / "shared/part+3D.dxf").c_str()), 0);
     },
     "shared/part+3D.dxf", "home/notes.txt", Outcome::Refused, Denied},
    {"OwnLinkInANeighboursStickyFolder",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, Other().Uid, Other().Gid);
         MakeFolder(D / "home", 0700, Saver().Uid, Saver().Gid);
         MakeFile(D / "home/notes.txt", 0644, Saver().Uid, Saver().Gid);
         MakeLink(D / "shared/part+3D.dxf", D / "home/notes.txt", Saver().Uid);
     },
     "shared/part+3D.dxf", "home/notes.txt", Outcome::Refused, Denied},
    {"ChainOfLinksThroughAStickyFolder",
     [](const fs::path& D) {
         MakeSharedAndHome(D);
         MakeFile(D / "home/precious.txt", 0644, Saver().Uid, Saver().Gid);
         MakeLink(D / "home/part+3D.dxf", D / "shared/shared.dxf", Saver().Uid);
         MakeLink(D / "shared/shared.dxf", D / "home/precious.txt", Other().Uid);
     },
     "home/part+3D.dxf", "home/precious.txt", Outcome::Refused, Denied},
    {"FolderLinkOfAnotherUserInAStickyFolder",
     [](const fs::path& D) {
         MakeSharedAndHome(D);
         MakeFolder(D / "home/proj", 0755, Saver().Uid, Saver().Gid);
         MakeFile(D / "home/proj/big+3D.dxf", 0644, Saver().Uid, Saver().Gid);
         MakeLink(D / "shared/qa_dir", D / "home/proj", Other().Uid);
     },
     "shared/qa_dir/big+3D.dxf", "home/proj/big+3D.dxf", Outcome::Refused, Denied},
    {"OwnFolderLinkInAStickyFolder",
     [](const fs::path& D) {
         MakeSharedAndHome(D);
         MakeFolder(D / "home/proj", 0755, Saver().Uid, Saver().Gid);
         MakeLink(D / "shared/mine", D / "home/proj", Saver().Uid);
     },
     "shared/mine/big+3D.dxf", "home/proj/big+3D.dxf", Outcome::Created},

    // Names that are no regular file.
    {"FifoWithAReaderInAStickyFolder",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, 0, 0);
         MakeFifo(D / "shared/part+3D.dxf", Other().Uid);
     },
     "shared/part+3D.dxf", "", Outcome::Refused, NotRegular},
    {"Socket",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
         MakeSocket(D / "job/part+3D.dxf");
     },
     "job/part+3D.dxf", "", Outcome::Refused, NotRegular},
    {"Device",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
         ASSERT_EQ(::mknod((D / "job/part+3D.dxf").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
     },
     "job/part+3D.dxf", "", Outcome::Refused, NotRegular},
    {"Folder",
     [](const fs::path& D) {
         MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid);
         MakeFolder(D / "job/part+3D.dxf", 0777, Saver().Uid, Saver().Gid);
     },
     "job/part+3D.dxf", "", Outcome::Refused, NotRegular},
};

void PrintTo(const TargetCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// The entries of a folder and of the folders in it, without the folder's own
// name, sorted.
std::vector<std::string> Tree(const fs::path& Root) {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::recursive_directory_iterator(Root))
        Names.push_back(Entry.path().lexically_relative(Root).string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

// A row of the table, saved on a file system with unnamed files or on one
// without them.
using SaveCase = std::tuple<TargetCase, bool>;

class SaveTargets : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveTargets, AreSavedAsTheUserExpects) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may act as the users of this test";
    ASSERT_NE(Saver().Uid, 0u) << "no three unused user and group ids";
    const auto& [Case, UnnamedFiles] = GetParam();
    if (!UnnamedFiles) {
        if (const std::string Why = SystemCallFiltersRefused(); !Why.empty())
            GTEST_SKIP() << Why;
    }
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    Case.Make(Dir.Path());
    if (IsSkipped())
        return;
    const std::vector<std::string> Entries = Tree(Dir.Path());
    const std::string Target = Dir.File(Case.Target);
    const fs::path File = Dir.Path() / (Case.File.empty() ? Case.Target : Case.File);
    const bool Existed = fs::exists(fs::symlink_status(File));
    const bool Regular = fs::is_regular_file(fs::symlink_status(File)); // others may block a read
    const std::string OldContent = Regular ? ReadBytes(File) : "";
    const ino_t OldInode = StatusOf(File).st_ino;

    const std::string Message = InChild([&] {
        ::alarm(20); // a save that blocks ends in "killed"
        if (!UnnamedFiles && !RefuseUnnamedFiles())
            return std::string("no filter");
        if (!BecomeUser(Saver()))
            return std::string("still root");
        ::umask(Case.Umask);
        return Save(Target, Case.Program());
    });
    FifoReader.reset();

    if (Case.Expected == Outcome::Refused) {
        EXPECT_EQ(Message, "Cannot create file \"" + Target + "\". " + Case.Reason);
        EXPECT_EQ(Regular ? ReadBytes(File) : "", OldContent) << "the old file is as it was";
    } else {
        EXPECT_EQ(Message, "saved");
        EXPECT_EQ(ReadBytes(File), Drawing);
    }
    if (Case.Expected == Outcome::Replaced) {
        EXPECT_NE(StatusOf(File).st_ino, OldInode) << "a new file took the old one's place";
    }
    if (Case.Expected == Outcome::WrittenInPlace ||
        (Case.Expected == Outcome::Refused && Existed)) {
        EXPECT_EQ(StatusOf(File).st_ino, OldInode) << "the old file itself";
    }
    Case.Check(Dir.Path());

    // Nothing is left beside the drawing; a created file is the one new entry.
    std::vector<std::string> Expected = Entries;
    if (Case.Expected == Outcome::Created)
        Expected.push_back(File.lexically_relative(Dir.Path()).string());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Tree(Dir.Path()), Expected);
}

INSTANTIATE_TEST_SUITE_P(OutputFile, SaveTargets,
                         ::testing::Combine(::testing::ValuesIn(TargetCases), ::testing::Bool()),
                         [](const auto& Info) {
                             return std::string(std::get<0>(Info.param).Name) +
                                    (std::get<1>(Info.param) ? "" : "_WithoutUnnamedFiles");
                         });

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
            OutputFile File(Target, 1 << 20);
            const std::string Block(1 << 20, 'x');
            File.Write(Block.data(), Block.size());
            (void)!::write(Ready[1], "w", 1);
            ::pause();
            ::_exit(0);
        }
        char Byte = 0;
        ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        ::close(Ready[0]);
        ::close(Ready[1]);

        EXPECT_EQ(Dir.Entries(), Entries) << "old drawing: " << OldDrawing;
        if (OldDrawing) {
            EXPECT_EQ(ReadBytes(Target), Before);
        }
    }
}

// A system call that fails while the drawing is saved, as a failing or full
// disk makes it fail, and what the save then does with the user's own drawing
// (with an extended attribute; with a second link where HardLinked).
struct FaultCase {
    const char* Name;
    long Call;
    int Error;
    bool HardLinked;
    Outcome Expected;     // Refused with the system's reason, or WrittenInPlace
    bool Writing = false; // refused while writing: "Stream write error", not "Cannot create file"
};

const FaultCase FaultCases[] = {
    // A replacement whose attributes cannot be copied for a failure of the
    // disk is refused: writing in place instead would risk the old drawing.
    {"ListingTheAttributesFailsWithEIO", SYS_listxattr, EIO, false, Outcome::Refused},
    {"ReadingAnAttributeFailsWithEIO", SYS_getxattr, EIO, false, Outcome::Refused},
    {"SettingAnAttributeFailsWithEIO", SYS_fsetxattr, EIO, false, Outcome::Refused},
    {"SettingAnAttributeFailsWithENOSPC", SYS_fsetxattr, ENOSPC, false, Outcome::Refused},
    {"SettingAnAttributeFailsWithEDQUOT", SYS_fsetxattr, EDQUOT, false, Outcome::Refused},
    {"SettingTheRightsFailsWithEIO", SYS_fchmod, EIO, false, Outcome::Refused},
    {"ReadingTheInodeFlagsFailsWithEIO", SYS_ioctl, EIO, false, Outcome::Refused},
    // An attribute that the user may not set: written in place, as before.
    {"SettingAnAttributeIsNotPermitted", SYS_fsetxattr, EPERM, false, Outcome::WrittenInPlace},
    // A drawing written in place whose room cannot be reserved is refused
    // before a byte of it changes.
    {"ReservingTheRoomFailsWithENOSPC", SYS_fallocate, ENOSPC, true, Outcome::Refused},
    {"ReservingTheRoomFailsWithEDQUOT", SYS_fallocate, EDQUOT, true, Outcome::Refused},
    {"ReservingTheRoomFailsWithEFBIG", SYS_fallocate, EFBIG, true, Outcome::Refused},
    // A file system that cannot reserve is written all the same, where it
    // reports the room.
    {"AFileSystemThatCannotReserve", SYS_fallocate, EOPNOTSUPP, true, Outcome::WrittenInPlace},
    // A replacement that fails to be written or flushed leaves the old
    // drawing, and says why.
    {"WritingFailsWithENOSPC", SYS_write, ENOSPC, false, Outcome::Refused, true},
    {"WritingFailsWithEIO", SYS_write, EIO, false, Outcome::Refused, true},
    {"FlushingFailsWithEIO", SYS_fsync, EIO, false, Outcome::Refused, true},
};

void PrintTo(const FaultCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SaveFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SaveFaults, KeepTheOldDrawingOrWriteItInPlaceWhole) {
    if (const std::string Why = SystemCallFiltersRefused(); !Why.empty())
        GTEST_SKIP() << Why;
    const FaultCase& Case = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (Case.Call == SYS_write)
        GTEST_SKIP() << "AddressSanitizer checks memory by writing to a pipe with write() itself: "
                        "a failing write() cannot be injected under it";
#endif
    TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before); // longer than the drawing: a file written in place is cut
    SetAttribute(Target, "user.note", "milled on Tuesday");
    if (Case.HardLinked)
        fs::create_hard_link(Target, Dir.Path() / "copy.dxf");
    const std::vector<std::string> Entries = Dir.Entries();
    const ino_t OldInode = StatusOf(Target).st_ino;

    const std::string Message = InChild([&] {
        if (!FailSystemCall(Case.Call, Case.Error))
            return std::string("no filter");
        return Save(Target);
    });

    if (Case.Expected == Outcome::Refused) {
        EXPECT_EQ(Message, (Case.Writing ? "Stream write error. "
                                         : "Cannot create file \"" + Target + "\". ") +
                               std::strerror(Case.Error));
        EXPECT_EQ(ReadBytes(Target), Before) << "the old drawing, byte for byte";
    } else {
        EXPECT_EQ(Message, "saved");
        EXPECT_EQ(ReadBytes(Target), Drawing);
    }
    EXPECT_EQ(StatusOf(Target).st_ino, OldInode) << "the old file itself";
    EXPECT_EQ(Attribute(Target, "user.note"), "milled on Tuesday");
    EXPECT_EQ(Dir.Entries(), Entries);
}

INSTANTIATE_TEST_SUITE_P(OutputFile, SaveFaults, ::testing::ValuesIn(FaultCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A drawing written in place is locked while it is written: a second save of
// it, as from another instance of the program, is refused at once, and the
// drawing is the first save's, whole.
TEST(OutputFile, ASecondSaveOfADrawingBeingWrittenInPlaceIsRefused) {
    TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    fs::create_hard_link(Target, Dir.Path() / "copy.dxf");
    const std::string First(1 << 20, 'a'), Second(1 << 20, 'b');

    int Ready[2], Go[2];
    ASSERT_EQ(::pipe(Ready), 0);
    ASSERT_EQ(::pipe(Go), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
        try {
            OutputFile File(Target, First.size() + Second.size());
            File.Write(First.data(), First.size());
            (void)!::write(Ready[1], "w", 1);
            char Byte = 0;
            (void)!::read(Go[0], &Byte, 1);
            File.Write(Second.data(), Second.size());
            File.Commit();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    char Byte = 0;
    ASSERT_EQ(::read(Ready[0], &Byte, 1), 1);
    const std::string Message = InChild([&] {
        ::alarm(20); // a save that waits for the lock ends in "killed"
        return Save(Target);
    });
    (void)!::write(Go[1], "g", 1);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    for (const int End : {Ready[0], Ready[1], Go[0], Go[1]})
        ::close(End);

    EXPECT_EQ(Message,
              "Cannot create file \"" + Target + "\". The file is locked by another program");
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the first save succeeded";
    EXPECT_TRUE(ReadBytes(Target) == First + Second) << "the first save's drawing, whole";
    EXPECT_EQ(StatusOf(Target).st_nlink, 2u);
}

// Where no room can be reserved (FUSE, an exFAT stick), a file that would be
// written in place is replaced instead where the folder allows: a save that
// fails once bytes are written (here its flush; a write, as when the stick
// fills meanwhile) keeps the old drawing.
TEST(OutputFile, WithoutReservationsAFailedWriteKeepsTheOldDrawing) {
    if (const std::string Why = SystemCallFiltersRefused(); !Why.empty())
        GTEST_SKIP() << Why;
    const auto Ids = UnusedIds(1);
    if (!Ids)
        GTEST_SKIP() << "another user's file is made by root";
    TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    ASSERT_EQ(::chown(Target.c_str(), (*Ids)[0], (*Ids)[0]), 0);
    const std::string Message = InChild([&] {
        if (!FailSystemCall(SYS_fallocate, EOPNOTSUPP) || !FailSystemCall(SYS_fsync, EIO))
            return std::string("no filter");
        return Save(Target);
    });
    EXPECT_EQ(Message, "Stream write error. Input/output error");
    EXPECT_EQ(ReadBytes(Target), Before);
    EXPECT_EQ(StatusOf(Target).st_uid, (*Ids)[0]);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
}

// A drawing under another program's lease, as file-sync tools and file
// servers take one, is refused at once: a save never waits for the lease to
// break (the kernel's lease-break-time, 45 seconds by default).
struct LeaseCase {
    const char* Name;
    int Lease;       // F_RDLCK or F_WRLCK
    bool HardLinked; // written in place; else replaced
};

void PrintTo(const LeaseCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class Leases : public ::testing::TestWithParam<LeaseCase> {};

TEST_P(Leases, RefuseTheSaveAtOnce) {
    const LeaseCase& Case = GetParam();
    TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    if (Case.HardLinked)
        fs::create_hard_link(Target, Dir.Path() / "copy.dxf");

    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Holder = ::fork();
    if (Holder == 0) {
        std::signal(SIGIO, SIG_IGN); // told of the break, it holds on
        const int File = ::open(Target.c_str(), Case.Lease == F_WRLCK ? O_RDWR : O_RDONLY);
        const char Held = ::fcntl(File, F_SETLEASE, Case.Lease) == 0 ? 'l' : 'n';
        (void)!::write(Ready[1], &Held, 1);
        ::pause();
        ::_exit(0);
    }
    char Held = 0;
    ASSERT_EQ(::read(Ready[0], &Held, 1), 1);
    const std::string Message = Held != 'l' ? "no lease" : InChild([&] {
        ::alarm(10); // a save that waits for the lease ends in "killed"
        return Save(Target);
    });
    ::kill(Holder, SIGKILL);
    ::waitpid(Holder, nullptr, 0);
    ::close(Ready[0]);
    ::close(Ready[1]);

    EXPECT_EQ(Message,
              "Cannot create file \"" + Target + "\". The file is in use by another program");
    EXPECT_EQ(ReadBytes(Target), Before);
}

INSTANTIATE_TEST_SUITE_P(OutputFile, Leases,
                         ::testing::Values(LeaseCase{"AReadLeaseInPlace", F_RDLCK, true},
                                           LeaseCase{"AWriteLeaseInPlace", F_WRLCK, true},
                                           LeaseCase{"AWriteLeaseOnAReplacement", F_WRLCK, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A team converts each other's programs in its folder (set-group-ID,
// writable by the team): each conversion succeeds, whoever made the drawing
// before, and the whole team reads the drawing, as it reads the program,
// whether everyone else may read the program too or not, and under a umask
// that lets the team write a drawing (002) or not (022).
TEST(OutputFile, ATeamConvertsEachOthersProgramsInItsFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may act as the users of this test";
    ASSERT_NE(Saver().Uid, 0u) << "no three unused user and group ids";
    for (const auto& [Mode, Umask] :
         {std::pair<mode_t, mode_t>{0664, 002}, {0660, 002}, {0664, 022}, {0640, 022}}) {
        TempDir Dir;
        ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
        MakeFolder(Dir.Path() / "team", 02775, 0, Users().Team);
        const std::string Program = Dir.File("team/part.cnc");
        WriteBytes(Program, "%\nG1 X1\n");
        ASSERT_EQ(::chown(Program.c_str(), Other().Uid, Users().Team), 0);
        ASSERT_EQ(::chmod(Program.c_str(), Mode), 0);
        const std::string Target = Dir.File("team/part+3D.dxf");

        for (const TestUser* Member : {&Saver(), &Other(), &Saver()}) {
            const std::string Message = InChild([&] {
                if (!BecomeUser(*Member))
                    return std::string("still root");
                ::umask(Umask);
                FileRights Rights;
                try {
                    std::string Bytes;
                    ReadFileBytes(
                        Program,
                        [&Bytes](std::size_t Size) {
                            Bytes.resize(Size);
                            return Bytes.data();
                        },
                        &Rights);
                } catch (const Exception& Error) {
                    return Error.Message();
                }
                return Save(Target, Rights);
            });
            EXPECT_EQ(Message, "saved") << "mode " << std::oct << Mode << ", umask " << Umask;
            EXPECT_EQ(ReadBytes(Target), Drawing);
            EXPECT_EQ(StatusOf(Target).st_gid, Users().Team);
            EXPECT_EQ(StatusOf(Target).st_mode & 07777, Mode & ~Umask);
            EXPECT_TRUE(ReadableBy(Saver(), Target) && ReadableBy(Other(), Target));
        }
    }
}

// A folder on the drawing's way that a team mate renames between the load
// of the program and the save of its drawing, in a team folder that the whole
// team may write to (not sticky): Other renames the program's folder "jobs"
// away and another folder to "jobs", one that only Saver may write to. The
// save must not walk into it: its drawing of that name is Saver's own.
struct FolderSwapCase {
    const char* Name;
    const char* Program; // in "team"
    const char* Target;  // in "team"
    void (*Swap)(const fs::path& Team);
    bool Refused;
};

void PrintTo(const FolderSwapCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const FolderSwapCase FolderSwapCases[] = {
    {"NothingRenamed", "jobs/part.cnc", "jobs/part+3D.dxf", [](const fs::path&) {}, false},
    // "jobs/O1" gives "job+3D.dxf", in the folder above the program's.
    {"NothingRenamedWithTheDrawingAbove", "jobs/O1", "job+3D.dxf", [](const fs::path&) {}, false},
    {"TheFolderSwappedForAPrivateOne", "jobs/part.cnc", "jobs/part+3D.dxf",
     [](const fs::path& Team) {
         fs::rename(Team / "jobs", Team / "jobs-old");
         fs::rename(Team / "private", Team / "jobs");
     },
     true},
    // Root's links are followed in a team folder.
    {"TheFolderSwappedForRootsLinkToAPrivateOne", "jobs/part.cnc", "jobs/part+3D.dxf",
     [](const fs::path& Team) {
         fs::rename(Team / "jobs", Team / "jobs-old");
         fs::rename(Team / "archive", Team / "jobs");
     },
     true},
    {"TheFolderRemovedAndMadeAgain", "jobs/part.cnc", "jobs/part+3D.dxf",
     [](const fs::path& Team) {
         fs::rename(Team / "jobs", Team / "jobs-old");
         fs::create_directory(Team / "jobs");
         fs::permissions(Team / "jobs", fs::perms::all);
     },
     true},
};

class FolderSwaps : public ::testing::TestWithParam<FolderSwapCase> {};

TEST_P(FolderSwaps, NeverRedirectTheSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may act as the users of this test";
    ASSERT_NE(Saver().Uid, 0u) << "no three unused user and group ids";
    const FolderSwapCase& Case = GetParam();
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const fs::path Team = Dir.Path() / "team";
    MakeFolder(Team, 02775, 0, Users().Team);
    MakeFolder(Team / "jobs", 02775, Saver().Uid, Users().Team);
    const fs::path Program = Team / Case.Program;
    MakeFile(Program, 0644, Saver().Uid, Users().Team);
    const timespec Hour[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Program.c_str(), Hour, 0), 0);
    // Saver's own folders, which nobody else may write to: one in the team
    // folder, and one elsewhere that root's link in the team folder leads to.
    MakeFolder(Team / "private", 0700, Saver().Uid, Saver().Gid);
    MakeFolder(Dir.Path() / "archive", 0700, Saver().Uid, Saver().Gid);
    MakeLink(Team / "archive", Dir.Path() / "archive", 0);
    for (const fs::path& Folder : {Team / "private", Dir.Path() / "archive"})
        MakeFile(Folder / fs::path(Case.Target).filename(), 0600, Saver().Uid, Saver().Gid);

    int Loaded[2], Swapped[2];
    ASSERT_EQ(::pipe(Loaded), 0);
    ASSERT_EQ(::pipe(Swapped), 0);
    const pid_t Converter = ::fork();
    if (Converter == 0) {
        std::string Message = "still root";
        if (BecomeUser(Saver())) {
            try {
                std::string Bytes;
                ReadFileBytes(Program, [&Bytes](std::size_t Size) {
                    Bytes.resize(Size);
                    return Bytes.data();
                });
                (void)!::write(Loaded[1], "l", 1);
                char Byte = 0;
                (void)!::read(Swapped[0], &Byte, 1);
                Message = Save((Team / Case.Target).string());
            } catch (const Exception& Error) {
                Message = Error.Message();
            }
        }
        (void)!::write(Loaded[1], Message.data(), Message.size());
        ::_exit(0);
    }
    ::close(Loaded[1]);
    char Byte = 0;
    ASSERT_EQ(::read(Loaded[0], &Byte, 1), 1) << "the program was not loaded";
    EXPECT_EQ(InChild([&] {
                  if (!BecomeUser(Other()))
                      return std::string("still root");
                  Case.Swap(Team);
                  return std::string("swapped");
              }),
              "swapped");
    (void)!::write(Swapped[1], "s", 1);
    std::string Message;
    char Piece[256];
    for (ssize_t Got; (Got = ::read(Loaded[0], Piece, sizeof Piece)) > 0;)
        Message.append(Piece, static_cast<std::size_t>(Got));
    ::waitpid(Converter, nullptr, 0);
    for (const int End : {Loaded[0], Swapped[0], Swapped[1]})
        ::close(End);

    const std::string Target = (Team / Case.Target).string();
    EXPECT_EQ(Message, Case.Refused ? "Cannot create file \"" + Target +
                                          "\". The folder has been renamed or replaced since the "
                                          "program was opened"
                                    : "saved");
    for (const fs::path& Folder : {Team / "jobs", Team / "private", Dir.Path() / "archive"}) {
        const fs::path Own = Folder / fs::path(Case.Target).filename();
        if (Case.Refused && fs::exists(Own)) {
            EXPECT_EQ(ReadBytes(Own.string()), Before) << Own << ": the user's own file";
        }
    }
    if (!Case.Refused) {
        EXPECT_EQ(ReadBytes(Target), Drawing);
    }
}

INSTANTIATE_TEST_SUITE_P(OutputFile, FolderSwaps, ::testing::ValuesIn(FolderSwapCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

void MakeAged(const fs::path& Path, std::time_t Age) {
    WriteBytes(Path.string(), "left by a killed save");
    const timespec Times[2] = {{std::time(nullptr) - Age, 0}, {std::time(nullptr) - Age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW), 0);
}

// The hidden file that a save killed before its rename leaves is removed by
// the next save in that folder, once it is old enough not to be another
// save's work in progress. Nothing else is: no file of the user's is removed
// for its name alone, only for the mark of a save of the user's in it.
TEST(OutputFile, ASaveRemovesOnlyTheHiddenFilesThatKilledSavesLeft) {
    TempDir Dir;
    const std::time_t Hour = 3600, Minute = 60;
    const std::string Left = RandomHiddenName();
    MakeAged(Dir.Path() / Left, Hour);
    std::vector<std::string> Kept = {"notes.txt", "part+3D.dxf"};
    const auto Keep = [&](const std::string& Name, std::time_t Age) {
        MakeAged(Dir.Path() / Name, Age);
        Kept.push_back(Name);
    };
    Keep(RandomHiddenName(), Minute); // another save may still write it
    Keep(".quellor-config", Hour);
    Keep(".quellor-backup", Hour);
    Keep(".quellor-abc123", Hour);
    Keep("notes.txt", Hour);
    std::string Forged = RandomHiddenName(); // the shape, with another mark
    Forged.back() = Forged.back() == '0' ? '1' : '0';
    Keep(Forged, Hour);
    const std::string Linked = RandomHiddenName(); // a second name of a file of the user's
    fs::create_hard_link(Dir.Path() / "notes.txt", Dir.Path() / Linked);
    Kept.push_back(Linked);
    const std::string Folder = RandomHiddenName();
    fs::create_directory(Dir.Path() / Folder);
    Kept.push_back(Folder);
    if (const auto Ids = UnusedIds(1)) {
        const std::string Theirs = RandomHiddenName();
        Keep(Theirs, Hour);
        ASSERT_EQ(::chown(Dir.File(Theirs).c_str(), (*Ids)[0], (*Ids)[0]), 0);
    }
    std::sort(Kept.begin(), Kept.end());
    Kept.erase(std::unique(Kept.begin(), Kept.end()), Kept.end());

    EXPECT_EQ(Save(Dir.File("part+3D.dxf")), "saved");
    EXPECT_EQ(Dir.Entries(), Kept);
}

} // namespace

// A file of /proc or /sys is regular in name only: writing it would change the
// kernel's state and save no drawing.
TEST(OutputFile, AFileOfTheKernelIsNoRegularFile) {
    TempDir Dir;
    fs::create_symlink("/proc/self/comm", Dir.Path() / "part+3D.dxf");
    const std::string Name = ReadBytes("/proc/self/comm");
    EXPECT_EQ(Save(Dir.File("part+3D.dxf")),
              "Cannot create file \"" + Dir.File("part+3D.dxf") + "\". Not a regular file");
    EXPECT_EQ(ReadBytes("/proc/self/comm"), Name);
}
