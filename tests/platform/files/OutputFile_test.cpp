#include "Child.h"
#include "Exceptions.h"
#include "FileDescriptor.h"
#include "NoUnnamedFiles.h"
#include "OutputFile.h"
#include "TStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Two real users of the machine who share a group, as on a machine with
// several users: Other plants files and links, Saver converts a program.
struct Accounts {
    TestUser Other;
    TestUser Saver;
    gid_t Team;
};

const Accounts& Users() {
    static const Accounts Made = [] {
        const auto Other = MachineUser("quellor-other", "quellor-team");
        const auto Saver = MachineUser("quellor-saver", "quellor-team");
        if (!Other || !Saver)
            return Accounts{{0, 0, {}}, {0, 0, {}}, 0};
        return Accounts{*Other, *Saver, Saver->Groups[1]};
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

// The value of system.posix_acl_access that lets User read and write a file
// of mode 0660: user::rw-, user:User:rw-, group::r--, mask::rw-, other::---.
std::string AclLetting(uid_t User) {
    std::string Value;
    const auto Put = [&](std::uint32_t Number, int Bytes) {
        for (int I = 0; I < Bytes; ++I)
            Value += static_cast<char>((Number >> (8 * I)) & 0xff);
    };
    Put(2, 4); // the format's version
    const std::uint32_t Anyone = 0xffffffff;
    const std::uint32_t Entries[][3] = {{0x01, 6, Anyone},
                                        {0x02, 6, User},
                                        {0x04, 4, Anyone},
                                        {0x10, 6, Anyone},
                                        {0x20, 0, Anyone}};
    for (const auto& Entry : Entries) {
        Put(Entry[0], 2);
        Put(Entry[1], 2);
        Put(Entry[2], 4);
    }
    return Value;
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
    struct stat Status {};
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
};

const std::string Denied = "Permission denied";
const std::string NotRegular = "Not a regular file";

const TargetCase TargetCases[] = {
    {"NewDrawing", [](const fs::path& D) { MakeFolder(D / "job", 0755, Saver().Uid, Saver().Gid); },
     "job/part+3D.dxf", "", Outcome::Created, "",
     [](const fs::path& D) { EXPECT_EQ(StatusOf(D / "job/part+3D.dxf").st_uid, Saver().Uid); }},
    {"OwnDrawingKeepsItsGroupAndRights",
     [](const fs::path& D) { MakeOwnDrawing(D, 0640, Users().Team); }, "job/part+3D.dxf", "",
     Outcome::Replaced, "",
     [](const fs::path& D) {
         const struct stat Status = StatusOf(D / "job/part+3D.dxf");
         EXPECT_EQ(Status.st_mode & 07777, 0640u);
         EXPECT_EQ(Status.st_gid, Users().Team);
     }},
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
    {"AnotherUsersDrawingInAGroupFolderKeepsItsOwner",
     [](const fs::path& D) {
         MakeFolder(D / "team", 02775, 0, Users().Team);
         MakeFile(D / "team/part+3D.dxf", 0664, Other().Uid, Users().Team);
     },
     "team/part+3D.dxf", "", Outcome::WrittenInPlace, "",
     [](const fs::path& D) {
         const struct stat Status = StatusOf(D / "team/part+3D.dxf");
         EXPECT_EQ(Status.st_uid, Other().Uid);
         EXPECT_EQ(Status.st_gid, Users().Team);
         EXPECT_EQ(Status.st_mode & 07777, 0664u);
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

    // Neighbours in a shared sticky folder.
    {"LinkOfAnotherUserInAStickyFolder",
     [](const fs::path& D) { MakeLinkInStickyFolder(D, Other().Uid); }, "shared/part+3D.dxf",
     "home/.profile", Outcome::Refused, Denied},
    {"OwnLinkInAStickyFolder", [](const fs::path& D) { MakeLinkInStickyFolder(D, Saver().Uid); },
     "shared/part+3D.dxf", "home/.profile", Outcome::Replaced, "",
     [](const fs::path& D) { EXPECT_TRUE(fs::is_symlink(D / "shared/part+3D.dxf")); }},
    {"LinkOfTheStickyFoldersOwner",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, Other().Uid, Other().Gid);
         MakeFile(D / "shared/real.dxf", 0666, Other().Uid, Other().Gid);
         MakeLink(D / "shared/part+3D.dxf", "real.dxf", Other().Uid);
     },
     "shared/part+3D.dxf", "shared/real.dxf", Outcome::WrittenInPlace},
    {"AnotherUsersFileInAStickyFolder",
     [](const fs::path& D) {
         MakeFolder(D / "shared", 01777, 0, 0);
         MakeFile(D / "shared/part+3D.dxf", 0666, Other().Uid, Other().Gid);
     },
     "shared/part+3D.dxf", "", Outcome::Refused, Denied},
    {"HardLinkToAnOwnFilePlantedInAStickyFolder",
     [](const fs::path& D) {
         MakeSharedAndHome(D);
         MakeFile(D / "home/notes.txt", 0644, Saver().Uid, Saver().Gid);
         fs::create_hard_link(D / "home/notes.txt", D / "shared/part+3D.dxf");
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
        GTEST_SKIP() << "the users of this test are made by root with useradd";
    ASSERT_NE(Saver().Uid, 0u) << "useradd failed";
    const auto& [Case, UnnamedFiles] = GetParam();
    TempDir Dir;
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    Case.Make(Dir.Path());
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
        return Save(Target);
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
            OutputFile File(Target);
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

void MakeAged(const fs::path& Path, std::time_t Age) {
    WriteBytes(Path.string(), "left by a killed save");
    const timespec Times[2] = {{std::time(nullptr) - Age, 0}, {std::time(nullptr) - Age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW), 0);
}

// The hidden file that a save killed before its rename leaves is removed by
// the next save in that folder, once it is old enough not to be another
// save's work in progress; nothing else is.
TEST(OutputFile, ASaveRemovesTheHiddenFilesThatKilledSavesLeft) {
    TempDir Dir;
    const std::time_t Hour = 3600, Minute = 60;
    MakeAged(Dir.Path() / ".quellor-Ab12Cd", Hour);
    MakeAged(Dir.Path() / ".quellor-Ef34Gh", Minute); // another save may still write it
    MakeAged(Dir.Path() / ".quellor-Ij56", Hour);     // not a name of ours
    MakeAged(Dir.Path() / "notes.txt", Hour);
    fs::create_directory(Dir.Path() / ".quellor-Kl78Mn");
    std::vector<std::string> Kept = {".quellor-Ef34Gh", ".quellor-Ij56", ".quellor-Kl78Mn",
                                     "notes.txt", "part+3D.dxf"};
    if (::geteuid() == 0) {
        MakeAged(Dir.Path() / ".quellor-Op90Qr", Hour);
        ASSERT_EQ(::chown(Dir.File(".quellor-Op90Qr").c_str(), 65534, 65534), 0);
        Kept.insert(Kept.begin() + 3, ".quellor-Op90Qr"); // another user's
    }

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
