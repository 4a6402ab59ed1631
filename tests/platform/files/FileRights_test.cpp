// Who may read a new drawing: nobody who may not read its program, whatever
// its program's mode, ACL and group, the umask and the folder; and, as far as
// a drawing's rights can say it, everyone who may. This file owns the rights
// that the save gives (GiveRightsOf) and its judgement of an old drawing's
// readers (ReadersWithin), both seen through the real save and through real
// opens by other users. OutputFile_test.cpp owns the rest of the save.
//
// The users are made from unused ids, without entries in the user database,
// each with its groups set in the child that acts as it:
//   Saver  converts every program; in Mine (Saver's own group) and Team
//   Dave   owns the team's and the strangers' programs; in Team and Office
//   Carol  named in the programs' ACLs; in Office
//   Erin   a team mate; in Team
//   Frank  in no group but his own
//   Gina   in Mine and Office
// Saver is not in Office: a program of that group gives the drawing a group
// that the save cannot give.

#include "Acl.h"
#include "Child.h"
#include "Exceptions.h"
#include "FileDescriptor.h"
#include "OutputFile.h"
#include "Rights.h"
#include "SystemCallFaults.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Shop {
    TestUser Saver, Dave, Carol, Erin, Frank, Gina;
    gid_t Team = 0, Office = 0;
};

const Shop& People() {
    static const Shop Made = [] {
        const auto Ids = UnusedIds(8);
        if (!Ids)
            return Shop{};
        const auto Id = [&](std::size_t At) { return (*Ids)[At]; };
        Shop S;
        S.Team = Id(6);
        S.Office = Id(7);
        S.Saver = {Id(0), Id(0), {Id(0), S.Team}};
        S.Dave = {Id(1), Id(1), {Id(1), S.Team, S.Office}};
        S.Carol = {Id(2), Id(2), {Id(2), S.Office}};
        S.Erin = {Id(3), Id(3), {Id(3), S.Team}};
        S.Frank = {Id(4), Id(4), {Id(4)}};
        S.Gina = {Id(5), Id(5), {Id(5), Id(0), S.Office}};
        return S;
    }();
    return Made;
}

// The readers whom every program and drawing is opened as, with their names.
struct Reader {
    const char* Name;
    const TestUser& (*User)();
};
const Reader Readers[] = {
    {"dave", []() -> const TestUser& { return People().Dave; }},
    {"carol", []() -> const TestUser& { return People().Carol; }},
    {"erin", []() -> const TestUser& { return People().Erin; }},
    {"frank", []() -> const TestUser& { return People().Frank; }},
    {"gina", []() -> const TestUser& { return People().Gina; }},
};
constexpr std::size_t ReaderCount = std::size(Readers);

bool InGroup(const TestUser& User, gid_t Group) {
    return std::find(User.Groups.begin(), User.Groups.end(), Group) != User.Groups.end();
}

// Whose a program is: Saver's own, of Saver's group; a team mate's, of the
// team; a stranger's, of a group that Saver is not in.
enum class Whose { Own, TeamMates, Strangers };
// Whom the program's ACL names besides its owner, group and everyone else.
enum class Names { Nobody, CarolShutOut, CarolLetIn, OfficeShutOut };

// A program's rights. With an ACL, its group entry and its mask are the
// mode's group bits, as setfacl leaves them when it names someone in a file
// of that mode and the mask then covers the group.
struct ProgramKind {
    Whose Of;
    mode_t Mode;
    Names Named;
};

uid_t OwnerOf(const ProgramKind& Kind) {
    return Kind.Of == Whose::Own ? People().Saver.Uid : People().Dave.Uid;
}

gid_t GroupOf(const ProgramKind& Kind) {
    return Kind.Of == Whose::Own         ? People().Saver.Gid
           : Kind.Of == Whose::TeamMates ? People().Team
                                         : People().Office;
}

std::string ProgramAcl(const ProgramKind& Kind) {
    const auto Owner = static_cast<std::uint16_t>(Kind.Mode >> 6 & 7);
    const auto Group = static_cast<std::uint16_t>(Kind.Mode >> 3 & 7);
    const auto Others = static_cast<std::uint16_t>(Kind.Mode & 7);
    switch (Kind.Named) {
    case Names::Nobody:
        return "";
    case Names::CarolShutOut:
    case Names::CarolLetIn:
        return AclBytes(
            {{AclEntry::Owner, Owner},
             {AclEntry::User, static_cast<std::uint16_t>(Kind.Named == Names::CarolLetIn ? 4 : 0),
              People().Carol.Uid},
             {AclEntry::OwningGroup, Group},
             {AclEntry::Mask, Group},
             {AclEntry::Others, Others}});
    case Names::OfficeShutOut:
        return AclBytes({{AclEntry::Owner, Owner},
                         {AclEntry::OwningGroup, Group},
                         {AclEntry::Group, 0, People().Office},
                         {AclEntry::Mask, Group},
                         {AclEntry::Others, Others}});
    }
    return "";
}

std::string Describe(const ProgramKind& Kind) {
    std::ostringstream Text;
    Text << (Kind.Of == Whose::Own         ? "saver:mine "
             : Kind.Of == Whose::TeamMates ? "dave:team "
                                           : "dave:office ")
         << std::oct << std::setfill('0') << std::setw(4) << Kind.Mode;
    if (Kind.Named == Names::CarolShutOut)
        Text << " user:carol:---";
    if (Kind.Named == Names::CarolLetIn)
        Text << " user:carol:r--";
    if (Kind.Named == Names::OfficeShutOut)
        Text << " group:office:---";
    return Text.str();
}

// Where the drawing is made.
enum class Folder {
    Own,                // Saver's own, which nobody else may write to
    Team,               // set-group-ID, of the team, which the team may write to
    TeamWithDefaultAcl, // the same, whose default ACL would let Carol and Office write
    Sticky,             // root's, which everyone may write to
    OwnWithoutAcls,     // Saver's own, on a file system that takes no ACL
};

// One save: a program, the umask, and whether Saver's own drawing of yesterday
// (mode 0644, of Saver's group: everyone may read it) is there already.
struct Cell {
    ProgramKind Program;
    mode_t Umask;
    bool OldDrawing;
};

std::string Describe(const Cell& Each) {
    std::ostringstream Text;
    Text << Describe(Each.Program) << ", umask " << std::oct << std::setfill('0') << std::setw(3)
         << Each.Umask << (Each.OldDrawing ? ", over an old drawing" : "");
    return Text.str();
}

// What a save did, and who read what afterwards.
struct Seen {
    std::string Message; // "saved", or the error's message
    std::array<bool, ReaderCount> ReadsProgram{}, ReadsDrawing{};
    struct stat Drawing = {};
    std::string DrawingAcl;
};

const std::string DrawingBytes = "0\r\nSECTION\r\n";

std::string Save(const std::string& Target, const FileRights& Program) {
    try {
        OutputFile File(Target, DrawingBytes.size(), Program);
        File.Write(DrawingBytes.data(), DrawingBytes.size());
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

void MakeFile(const fs::path& Path, mode_t Mode, uid_t Owner, gid_t Group,
              const std::string& Acl = "") {
    WriteBytes(Path.string(), "%\nG1 X1\n");
    ASSERT_EQ(::chown(Path.c_str(), Owner, Group), 0);
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
    // A file made in a folder with a default ACL has an ACL from it.
    if (::removexattr(Path.c_str(), "system.posix_acl_access") != 0) {
        ASSERT_EQ(errno, ENODATA) << Path;
    }
    if (!Acl.empty()) {
        ASSERT_EQ(::setxattr(Path.c_str(), "system.posix_acl_access", Acl.data(), Acl.size(), 0), 0)
            << Path;
    }
    struct stat Status = {};
    ASSERT_EQ(::stat(Path.c_str(), &Status), 0);
    ASSERT_EQ(Status.st_mode & 07777, Mode) << Path << ": its ACL stands for its mode";
}

// Whether each of Paths may be opened for reading by User: '1' or '0' each.
std::string OpenedBy(const TestUser& User, const std::vector<std::string>& Paths) {
    return InChild([&] {
        if (!BecomeUser(User))
            return std::string("still root");
        std::string Opened;
        for (const std::string& Path : Paths) {
            const FileDescriptor File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            Opened += File ? '1' : '0';
        }
        return Opened;
    });
}

// Makes the folder and a program for each cell, saves a drawing from each as
// Saver through the real save, and opens every program and drawing as each
// reader. Fails the test where something cannot be made.
std::vector<Seen> SaveAndRead(Folder Where, const std::vector<Cell>& Cells) {
    const Shop& P = People();
    std::vector<Seen> Result(Cells.size());
    TempDir Dir;
    EXPECT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const fs::path Programs = Dir.Path() / "programs", Drawings = Dir.Path() / "drawings";
    MakeFolder(Programs, 0755, 0, 0);
    if (Where == Folder::Own || Where == Folder::OwnWithoutAcls)
        MakeFolder(Drawings, 0755, P.Saver.Uid, P.Saver.Gid);
    else if (Where == Folder::Sticky)
        MakeFolder(Drawings, 01777, 0, 0);
    else
        MakeFolder(Drawings, 02775, 0, P.Team);
    if (Where == Folder::TeamWithDefaultAcl) {
        const std::string Default = AclBytes({{AclEntry::Owner, 7},
                                              {AclEntry::User, 7, P.Carol.Uid},
                                              {AclEntry::OwningGroup, 7},
                                              {AclEntry::Group, 7, P.Office},
                                              {AclEntry::Mask, 7},
                                              {AclEntry::Others, 5}});
        EXPECT_EQ(::setxattr(Drawings.c_str(), "system.posix_acl_default", Default.data(),
                             Default.size(), 0),
                  0);
    }
    if (::testing::Test::HasFailure())
        return Result;

    std::vector<std::string> ProgramPaths, DrawingPaths;
    std::vector<FileRights> Rights(Cells.size());
    for (std::size_t At = 0; At < Cells.size(); ++At) {
        const Cell& Each = Cells[At];
        const std::string Name = std::to_string(At);
        ProgramPaths.push_back((Programs / (Name + ".cnc")).string());
        DrawingPaths.push_back((Drawings / (Name + "+3D.dxf")).string());
        MakeFile(ProgramPaths.back(), Each.Program.Mode, OwnerOf(Each.Program),
                 GroupOf(Each.Program), ProgramAcl(Each.Program));
        if (Each.OldDrawing)
            MakeFile(DrawingPaths.back(), 0644, P.Saver.Uid, P.Saver.Gid);
        if (::testing::Test::HasFailure())
            return Result;
        // The rights as the load reads them and hands them to the save.
        const FileDescriptor Program(::open(ProgramPaths.back().c_str(), O_PATH | O_CLOEXEC));
        struct stat Status = {};
        EXPECT_EQ(::fstat(Program.get(), &Status), 0);
        EXPECT_EQ(ReadRights(Program.get(), Status, Rights[At]), 0);
    }

    const std::string Messages = InChild([&] {
        ::alarm(300); // a save that blocks ends in "killed"
        if (Where == Folder::OwnWithoutAcls && !FailSystemCall(SYS_fsetxattr, EOPNOTSUPP))
            return std::string("no filter");
        if (!BecomeUser(P.Saver))
            return std::string("still root");
        std::string Said;
        for (std::size_t At = 0; At < Cells.size(); ++At) {
            ::umask(Cells[At].Umask);
            Said += Save(DrawingPaths[At], Rights[At]) + '\n';
        }
        return Said;
    });
    std::istringstream Said(Messages);
    for (Seen& Each : Result)
        if (!std::getline(Said, Each.Message))
            Each.Message = Messages;

    for (std::size_t Who = 0; Who < ReaderCount; ++Who) {
        const std::string Program = OpenedBy(Readers[Who].User(), ProgramPaths);
        const std::string Drawing = OpenedBy(Readers[Who].User(), DrawingPaths);
        EXPECT_EQ(Program.size(), Cells.size()) << Readers[Who].Name << ": " << Program;
        EXPECT_EQ(Drawing.size(), Cells.size()) << Readers[Who].Name << ": " << Drawing;
        if (Program.size() != Cells.size() || Drawing.size() != Cells.size())
            return Result;
        for (std::size_t At = 0; At < Cells.size(); ++At) {
            Result[At].ReadsProgram[Who] = Program[At] == '1';
            Result[At].ReadsDrawing[Who] = Drawing[At] == '1';
        }
    }
    for (std::size_t At = 0; At < Cells.size(); ++At) {
        ::stat(DrawingPaths[At].c_str(), &Result[At].Drawing);
        Result[At].DrawingAcl = AclOf(DrawingPaths[At]);
    }
    return Result;
}

// The drawing's rights, for a message.
std::string Describe(const Seen& Saved) {
    std::ostringstream Text;
    Text << "the drawing is " << Saved.Drawing.st_uid << ":" << Saved.Drawing.st_gid << " "
         << std::oct << std::setfill('0') << std::setw(4) << (Saved.Drawing.st_mode & 07777)
         << (Saved.DrawingAcl == "none" ? " without an ACL" : " with an ACL");
    return Text.str();
}

// Where a reader of the program may read the drawing no more, because its
// rights cannot say that they may:
// - under umask 077, which leaves the group and everyone else nothing;
// - the program's owner, when another user: the owner's entry is the saver's
//   in the drawing, and the program's owner reads it as anyone else;
// - where the program's group cannot be given (the saver is not in it), the
//   members of the drawing's own group, unless every group of the program
//   and everyone else may read it: a member of the drawing's group may also
//   be in a group that the program shuts out, and the drawing's group entry
//   would let them read, whatever the entry that names that group says. (A
//   group of the program lets its members read where any of its entries
//   does: a stranger's program that shuts Office out by name lets it read
//   through its group entry.)
// - on a file system without ACLs, where the program's ACL names someone and
//   is in force (its mask is not empty), or its group cannot be given: then
//   the drawing's group and everyone else get only what every name allows.
bool MayLoseReader(Folder Where, const Cell& Each, std::size_t Who) {
    const ProgramKind& Kind = Each.Program;
    const TestUser& User = Readers[Who].User();
    if (Each.Umask == 077)
        return true;
    if (User.Uid == OwnerOf(Kind) && User.Uid != People().Saver.Uid)
        return true;
    const bool GroupGiven = Kind.Of != Whose::Strangers;
    const gid_t DrawingsGroup = Where == Folder::Team || Where == Folder::TeamWithDefaultAcl
                                    ? People().Team
                                    : People().Saver.Gid;
    // The stranger's group is Office, which OfficeShutOut names too.
    const bool EveryGroupReads = (Kind.Mode & 044) == 044;
    if (!GroupGiven && InGroup(User, DrawingsGroup) && !EveryGroupReads)
        return true;
    const bool NamesInForce = Kind.Named != Names::Nobody && (Kind.Mode & 070) != 0;
    return Where == Folder::OwnWithoutAcls && (NamesInForce || !GroupGiven);
}

// Checks both directions for each cell: nobody reads a drawing who may not
// read its program; and whoever may read the program reads the drawing,
// except where MayLoseReader says why not. In Saver's own folder, Saver's own
// drawing of yesterday is replaced by one with its rights (mode 0644, no
// ACL), as it was the user's choice: nobody reads it more than before.
void Check(Folder Where, const std::vector<Cell>& Cells, const std::vector<Seen>& Saved, int& Leaks,
           int& Losses) {
    constexpr int Shown = 12; // failures told in full; the rest are counted
    for (std::size_t At = 0; At < Cells.size(); ++At) {
        const Cell& Each = Cells[At];
        const Seen& Got = Saved[At];
        EXPECT_EQ(Got.Message, "saved") << Describe(Each);
        const bool Kept =
            Each.OldDrawing && (Where == Folder::Own || Where == Folder::OwnWithoutAcls);
        if (Kept) {
            EXPECT_EQ(Got.Drawing.st_mode & 07777, 0644u) << Describe(Each);
            EXPECT_EQ(Got.DrawingAcl, "none") << Describe(Each);
            continue;
        }
        for (std::size_t Who = 0; Who < ReaderCount; ++Who) {
            const bool Program = Got.ReadsProgram[Who], Drawing = Got.ReadsDrawing[Who];
            if (Drawing && !Program && ++Leaks <= Shown)
                ADD_FAILURE() << Readers[Who].Name
                              << " reads the drawing, not the program: " << Describe(Each) << "; "
                              << Describe(Got);
            if (Program && !Drawing && !MayLoseReader(Where, Each, Who) && ++Losses <= Shown)
                ADD_FAILURE() << Readers[Who].Name
                              << " reads the program, not the drawing: " << Describe(Each) << "; "
                              << Describe(Got);
        }
    }
}

// Every program of the matrix: whose it is, its mode, whom its ACL names.
std::vector<Cell> Matrix() {
    std::vector<Cell> Cells;
    for (const Whose Of : {Whose::Own, Whose::TeamMates, Whose::Strangers})
        for (const mode_t Mode : {0600, 0604, 0614, 0624, 0640, 0644, 0660, 0664})
            for (const Names Named :
                 {Names::Nobody, Names::CarolShutOut, Names::CarolLetIn, Names::OfficeShutOut})
                for (const mode_t Umask : {002, 022, 077})
                    for (const bool Old : {false, true})
                        Cells.push_back({{Of, Mode, Named}, Umask, Old});
    return Cells;
}

std::string SkipReason(Folder Where) {
    if (::geteuid() != 0)
        return "only root may act as the users of this test";
    if (People().Saver.Uid == 0)
        return "no eight unused user and group ids";
    if (Where == Folder::OwnWithoutAcls)
        return SystemCallFiltersRefused();
    return "";
}

class NewDrawingRights : public ::testing::TestWithParam<Folder> {};

// 3 owners × 8 modes × 4 ACLs × 3 umasks × an old drawing or none: 576 saves
// in each folder.
TEST_P(NewDrawingRights, NobodyReadsADrawingWhoMayNotReadItsProgram) {
    if (const std::string Why = SkipReason(GetParam()); !Why.empty())
        GTEST_SKIP() << Why;
    const std::vector<Cell> Cells = Matrix();
    const std::vector<Seen> Saved = SaveAndRead(GetParam(), Cells);
    if (HasFailure())
        return;
    int Leaks = 0, Losses = 0;
    Check(GetParam(), Cells, Saved, Leaks, Losses);
    EXPECT_EQ(Leaks, 0) << "readers of a drawing who may not read its program";
    EXPECT_EQ(Losses, 0) << "readers of a program who lost the drawing without a reason";
}

std::string NameOf(Folder Where) {
    switch (Where) {
    case Folder::Own:
        return "OwnFolder";
    case Folder::Team:
        return "TeamFolder";
    case Folder::TeamWithDefaultAcl:
        return "TeamFolderWithADefaultAcl";
    case Folder::Sticky:
        return "StickyFolder";
    case Folder::OwnWithoutAcls:
        return "OwnFolderWithoutAcls";
    }
    return "";
}

void PrintTo(Folder Where, std::ostream* Out) {
    *Out << NameOf(Where);
}

INSTANTIATE_TEST_SUITE_P(FileRights, NewDrawingRights,
                         ::testing::Values(Folder::Own, Folder::Team, Folder::TeamWithDefaultAcl,
                                           Folder::Sticky, Folder::OwnWithoutAcls),
                         [](const auto& Info) { return NameOf(Info.param); });

// Single saves whose readers are known by name: the faults that the matrix
// first found, and what the rules give in their neighbourhood.
struct RightsCase {
    const char* Name;
    ProgramKind Program;
    Folder Where;
    mode_t Umask;
    std::string ProgramReaders; // the readers' names, in the order of Readers
    std::string DrawingReaders;
};

const RightsCase RightsCases[] = {
    // The ACL's mask holds execute alone: a drawing, which has no execute
    // right, would have an empty mask, which puts its ACL out of force, and
    // Carol would read as everyone else.
    {"ANamedUserShutOutWhereTheCopyEmptiesTheMask",
     {Whose::Own, 0614, Names::CarolShutOut},
     Folder::Own,
     022,
     "dave erin frank",
     "dave erin frank"},
    {"ANamedUserShutOutWhereTheUmaskEmptiesTheMask",
     {Whose::Own, 0624, Names::CarolShutOut},
     Folder::Own,
     022,
     "dave erin frank",
     "dave erin frank"},
    // The kernel judges a program whose mask is empty by its mode alone:
    // Carol reads it, and the drawing, as everyone else.
    {"ANamedUserWhomAnEmptyMaskDoesNotShutOut",
     {Whose::Own, 0604, Names::CarolShutOut},
     Folder::Own,
     022,
     "dave carol erin frank",
     "dave carol erin frank"},
    // Saver is not in Office, whose members the program shuts out.
    {"AGroupThatCannotBeGivenStaysShutOut",
     {Whose::Strangers, 0604, Names::Nobody},
     Folder::Own,
     022,
     "dave erin frank",
     "erin frank"},
    {"AGroupThatCannotBeGivenKeepsReading",
     {Whose::Strangers, 0640, Names::Nobody},
     Folder::Own,
     022,
     "dave carol gina",
     "dave carol gina"},
    // In the team's folder the drawing's group is the team, of whom Dave is
    // also in Office: Erin loses the drawing with him.
    {"AGroupThatCannotBeGivenShutsTheDrawingsGroupOut",
     {Whose::Strangers, 0604, Names::Nobody},
     Folder::Team,
     022,
     "dave erin frank",
     "frank"},
    {"AGroupThatCannotBeGivenWithoutAcls",
     {Whose::Strangers, 0604, Names::Nobody},
     Folder::OwnWithoutAcls,
     022,
     "dave erin frank",
     ""},
    {"ANamedUserShutOutWithoutAcls",
     {Whose::Own, 0644, Names::CarolShutOut},
     Folder::OwnWithoutAcls,
     022,
     "dave erin frank gina",
     ""},
    {"ATeamMatesProgram",
     {Whose::TeamMates, 0640, Names::CarolLetIn},
     Folder::Team,
     002,
     "dave carol erin",
     "dave carol erin"},
};

void PrintTo(const RightsCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

std::string NamesOf(const std::array<bool, ReaderCount>& Reads) {
    std::string Text;
    for (std::size_t Who = 0; Who < ReaderCount; ++Who)
        if (Reads[Who])
            Text += (Text.empty() ? "" : " ") + std::string(Readers[Who].Name);
    return Text;
}

class NewDrawingReaders : public ::testing::TestWithParam<RightsCase> {};

TEST_P(NewDrawingReaders, AreThoseOfItsProgramThatItsRightsCanName) {
    const RightsCase& Case = GetParam();
    if (const std::string Why = SkipReason(Case.Where); !Why.empty())
        GTEST_SKIP() << Why;
    const std::vector<Cell> Cells{{Case.Program, Case.Umask, false}};
    const std::vector<Seen> Saved = SaveAndRead(Case.Where, Cells);
    if (HasFailure())
        return;
    EXPECT_EQ(Saved[0].Message, "saved");
    EXPECT_EQ(NamesOf(Saved[0].ReadsProgram), Case.ProgramReaders);
    EXPECT_EQ(NamesOf(Saved[0].ReadsDrawing), Case.DrawingReaders) << Describe(Saved[0]);
    int Leaks = 0, Losses = 0;
    Check(Case.Where, Cells, Saved, Leaks, Losses);
}

INSTANTIATE_TEST_SUITE_P(FileRights, NewDrawingReaders, ::testing::ValuesIn(RightsCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
