#include "Rights.h"

#include "FileAttributes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* AccessAcl = "system.posix_acl_access";

// An access ACL as the kernel stores it: a version, then entries of a tag,
// the rights and an id, sorted by tag and, within a tag, by id.
constexpr std::uint32_t AclVersion = 2;
enum Tag : std::uint16_t {
    Owner = 0x01,       // ACL_USER_OBJ
    NamedUser = 0x02,   // ACL_USER
    OwningGroup = 0x04, // ACL_GROUP_OBJ
    NamedGroup = 0x08,  // ACL_GROUP
    Mask = 0x10,        // ACL_MASK
    Others = 0x20,      // ACL_OTHER
};
constexpr std::uint16_t Read = 4, ReadWrite = 6, Execute = 1;
constexpr std::uint32_t NoId = 0xffffffff; // the id of an entry that names nobody
constexpr std::size_t HeaderSize = 4, EntrySize = 8;

struct Entry {
    std::uint16_t Tag;
    std::uint16_t Rights;
    std::uint32_t Id;
};

std::uint32_t Little(const std::string& Bytes, std::size_t At, int Size) {
    std::uint32_t Value = 0;
    for (int I = Size - 1; I >= 0; --I)
        Value = Value << 8 | static_cast<unsigned char>(Bytes[At + static_cast<std::size_t>(I)]);
    return Value;
}

void PutLittle(std::string& Bytes, std::uint32_t Value, int Size) {
    for (int I = 0; I < Size; ++I)
        Bytes += static_cast<char>(Value >> (8 * I) & 0xff);
}

// The entries of a file's ACL; a file without one has the three that its
// permission bits stand for. An ACL of a layout not known here counts as
// none.
std::vector<Entry> EntriesOf(const FileRights& Rights) {
    const std::string& Acl = Rights.Acl;
    std::vector<Entry> Entries;
    if (Acl.size() >= HeaderSize && (Acl.size() - HeaderSize) % EntrySize == 0 &&
        Little(Acl, 0, 4) == AclVersion) {
        for (std::size_t At = HeaderSize; At < Acl.size(); At += EntrySize)
            Entries.push_back({static_cast<std::uint16_t>(Little(Acl, At, 2)),
                               static_cast<std::uint16_t>(Little(Acl, At + 2, 2)),
                               Little(Acl, At + 4, 4)});
        return Entries;
    }
    return {{Owner, static_cast<std::uint16_t>(Rights.Mode >> 6 & 7), 0},
            {OwningGroup, static_cast<std::uint16_t>(Rights.Mode >> 3 & 7), 0},
            {Others, static_cast<std::uint16_t>(Rights.Mode & 7), 0}};
}

// The entries by which the kernel judges an access to a file. It consults an
// ACL only while the file's group bits, which are the ACL's mask, are not
// empty (acl_permission_check in fs/namei.c); with an empty mask it judges by
// the permission bits alone, as if the ACL named nobody, so that an entry
// that would shut a named user or group out shuts nobody out. Such an ACL
// stands for the three entries of those bits.
std::vector<Entry> EntriesInForce(const FileRights& Rights) {
    std::vector<Entry> Entries = EntriesOf(Rights);
    const auto EmptyMask = std::find_if(Entries.begin(), Entries.end(), [](const Entry& Each) {
        return Each.Tag == Mask && Each.Rights == 0;
    });
    if (EmptyMask == Entries.end())
        return Entries;
    std::uint16_t OwnerRights = 0, OthersRights = 0;
    for (const Entry& Each : Entries) {
        if (Each.Tag == Owner)
            OwnerRights = Each.Rights;
        if (Each.Tag == Others)
            OthersRights = Each.Rights;
    }
    return {{Owner, OwnerRights, NoId}, {OwningGroup, 0, NoId}, {Others, OthersRights, NoId}};
}

std::string AclBytes(const std::vector<Entry>& Entries) {
    std::string Bytes;
    PutLittle(Bytes, AclVersion, 4);
    for (const Entry& Each : Entries) {
        PutLittle(Bytes, Each.Tag, 2);
        PutLittle(Bytes, Each.Rights, 2);
        PutLittle(Bytes, Each.Id, 4);
    }
    return Bytes;
}

// An ACL seen as the kernel judges an access with it.
class Access {
public:
    explicit Access(const FileRights& Rights)
        : owner_(Rights.Owner), group_(Rights.Group), entries_(EntriesInForce(Rights)) {
        for (const Entry& Each : entries_)
            if (Each.Tag == Mask)
                mask_ = Each.Rights;
    }

    // What an entry gives: the mask caps the named entries and the owning group's.
    std::uint16_t Gives(const Entry& Each) const {
        return Each.Tag == Owner || Each.Tag == Others ? Each.Rights : Each.Rights & mask_;
    }

    bool EveryGroupEntryReads() const {
        return std::all_of(entries_.begin(), entries_.end(), [&](const Entry& Each) {
            return (Each.Tag != OwningGroup && Each.Tag != NamedGroup) || (Gives(Each) & Read);
        });
    }

    bool EveryNamedUserReads() const {
        return std::all_of(entries_.begin(), entries_.end(), [&](const Entry& Each) {
            return Each.Tag != NamedUser || (Gives(Each) & Read);
        });
    }

    bool OthersRead() const { return Gives(Find(Others, 0).value()) & Read; }

    // The entry of a tag (and, for named ones, an id), or none.
    std::optional<Entry> Find(std::uint16_t Tag, std::uint32_t Id) const {
        for (const Entry& Each : entries_)
            if (Each.Tag == Tag && (Each.Id == Id || (Tag != NamedUser && Tag != NamedGroup)))
                return Each;
        return std::nullopt;
    }

    // The entry of the group Group: the owning group's or a named group's.
    std::optional<Entry> GroupEntry(gid_t Group) const {
        if (Group == group_)
            return Find(OwningGroup, 0);
        return Find(NamedGroup, Group);
    }

    // Whether the user User, whose groups are Groups where they are known,
    // may read the file.
    bool UserReads(uid_t User, const std::optional<std::vector<gid_t>>& Groups) const {
        if (User == 0 || User == owner_)
            return true;
        if (const auto Named = Find(NamedUser, User))
            return Gives(*Named) & Read;
        if (!Groups)
            return EveryGroupEntryReads() && OthersRead();
        bool Matched = false;
        for (const gid_t Group : *Groups)
            if (const auto Matching = GroupEntry(Group)) {
                if (Gives(*Matching) & Read)
                    return true;
                Matched = true;
            }
        return !Matched && OthersRead();
    }

    // Whether every member of the group Group may read the file: a member may
    // also be a named user, or in other groups.
    bool MembersRead(gid_t Group) const {
        if (!EveryNamedUserReads())
            return false;
        if (const auto Theirs = GroupEntry(Group); Theirs && (Gives(*Theirs) & Read))
            return true;
        return EveryGroupEntryReads() && OthersRead();
    }

    bool EveryoneReads() const {
        return EveryNamedUserReads() && EveryGroupEntryReads() && OthersRead();
    }

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    uid_t owner_;
    gid_t group_;
    std::vector<Entry> entries_;
    std::uint16_t mask_ = 7;
};

// The groups of a user, as the user database knows them.
std::optional<std::vector<gid_t>> GroupsOf(uid_t User) {
    passwd Entry{};
    passwd* Found = nullptr;
    std::vector<char> Buffer(16384);
    if (::getpwuid_r(User, &Entry, Buffer.data(), Buffer.size(), &Found) != 0 || !Found)
        return std::nullopt;
    int Count = 64;
    std::vector<gid_t> Groups(static_cast<std::size_t>(Count));
    while (::getgrouplist(Found->pw_name, Found->pw_gid, Groups.data(), &Count) < 0)
        Groups.resize(static_cast<std::size_t>(Count));
    Groups.resize(static_cast<std::size_t>(Count));
    return Groups;
}

// The process's umask, read without changing it: /proc/self/status says it.
mode_t CurrentUmask() {
    std::ifstream Status("/proc/self/status");
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(Line.substr(6), nullptr, 8));
    const mode_t Mask = ::umask(022);
    ::umask(Mask);
    return Mask;
}

// The entries of a new drawing of the user's made from Program, under the
// umask Umask; OwnGroup is the new file's group where the program's could
// not be given to it (the user is not in it), none where it was.
//
// Nobody may read the drawing who may not read the program. The kernel
// judges a reader by the first of these that matches: the owner's entry, a
// named user's, the group entries that the reader is in (any of them that
// lets the reader read does, as far as the mask lets it), everyone else's;
// an ACL whose mask is empty is not consulted at all (EntriesInForce). The
// drawing takes the program's group and the entries in force of its ACL,
// each with the same ids, so a reader who is not its owner matches the same
// entries in both, and each entry gives the drawing's reader no more: read
// and write at most, less the umask for the owner, the group class (through
// the mask) and everyone else. Two cases would break that match, and are
// closed here:
// - A mask that the copy empties (the program's held only execute, or the
//   umask takes what it held) would put the drawing's ACL out of force while
//   the program's is in force: its named users and the members of its named
//   groups would read as everyone else, also those whom the program shuts
//   out. Where everyone else gets a right, the mask keeps execute alone,
//   which no entry of a drawing has: the ACL stays in force, and the group
//   class gets nothing, as under the program's.
// - A group that cannot be given. Its members would read as everyone else,
//   also where the program shuts them out (a program of mode 0604), so it is
//   named, with the program's rights for it. The drawing's own group, which
//   the program does not know, is a group of readers who may be in any
//   group: it gets what every group of the program (whose members read where
//   any of its entries lets them) and everyone else all have, as a member of
//   it who is also in a group that the program shuts out must not read;
//   unless the program names it, which then decides for it.
//   Where nothing else is named and the named group gives what the drawing's
//   group and everyone else get, it adds nothing and is left out.
// Whoever may read the program keeps reading the drawing as far as these
// entries say it, except the program's owner when another user (the owner's
// entry is the user's now) and, where the program's group cannot be given,
// the members of the drawing's own group (above).
std::vector<Entry> DrawingEntries(const FileRights& Program, std::optional<gid_t> OwnGroup,
                                  mode_t Umask) {
    const Access Hidden(Program);
    const auto Less = [](std::uint16_t Rights, mode_t Taken) {
        return static_cast<std::uint16_t>(Rights & ReadWrite & ~Taken);
    };
    Entry Owners{Owner, 0, NoId}, Group{OwningGroup, 0, NoId}, Everyone{Others, 0, NoId};
    std::vector<Entry> Users, Groups;
    std::optional<std::uint16_t> ProgramsMask;
    for (const Entry& Each : Hidden.Entries()) {
        if (Each.Tag == Owner)
            Owners.Rights = Less(Each.Rights, Umask >> 6);
        else if (Each.Tag == NamedUser)
            Users.push_back({NamedUser, Less(Each.Rights, 0), Each.Id});
        else if (Each.Tag == OwningGroup)
            Group.Rights = Less(Each.Rights, 0);
        else if (Each.Tag == NamedGroup)
            Groups.push_back({NamedGroup, Less(Each.Rights, 0), Each.Id});
        else if (Each.Tag == Mask)
            ProgramsMask = Each.Rights;
        else if (Each.Tag == Others)
            Everyone.Rights = Less(Each.Rights, Umask);
    }
    // What the group class may have at most: the program's mask, or its
    // group's rights without one.
    const std::uint16_t Class = Less(ProgramsMask.value_or(Group.Rights), Umask >> 3);

    if (OwnGroup) {
        const gid_t Lost = Program.Group;
        const auto Named = std::find_if(Groups.begin(), Groups.end(),
                                        [&](const Entry& Each) { return Each.Id == Lost; });
        if (Named != Groups.end())
            Named->Rights |= Group.Rights;
        else
            Groups.push_back({NamedGroup, Group.Rights, Lost});
        std::sort(Groups.begin(), Groups.end(),
                  [](const Entry& A, const Entry& B) { return A.Id < B.Id; });
        // A group's members read where any of its entries lets them: the
        // named entries now hold every group of the program.
        std::uint16_t EveryGroup = Less(Hidden.Find(Others, 0).value().Rights, 0);
        for (const Entry& Each : Groups)
            EveryGroup &= Each.Rights;
        if (const auto Own = Hidden.Find(NamedGroup, *OwnGroup))
            Group.Rights = Less(Own->Rights, 0);
        else
            Group.Rights = EveryGroup;
        const bool Alone = Users.empty() && Groups.size() == 1;
        if (Alone && (Groups.front().Rights & Class) == (Group.Rights & Class) &&
            (Group.Rights & Class) == Everyone.Rights)
            Groups.clear();
    }

    std::vector<Entry> Entries{Owners};
    if (Users.empty() && Groups.empty()) {
        Group.Rights &= Class;
        Entries.push_back(Group);
        Entries.push_back(Everyone);
        return Entries;
    }
    Entries.insert(Entries.end(), Users.begin(), Users.end());
    Entries.push_back(Group);
    Entries.insert(Entries.end(), Groups.begin(), Groups.end());
    Entries.push_back({Mask, Class != 0 || Everyone.Rights == 0 ? Class : Execute, NoId});
    Entries.push_back(Everyone);
    return Entries;
}

// The permission bits that stand for the entries of a drawing on a file
// system without ACLs, where nobody can be named: each class gets no more
// than any of its possible members may have. A member of the file's group
// may be any named user; everyone else may be any named user or a member of
// any named group (the program's group among them where it could not be
// given), and reads no more than that entry lets them.
mode_t ModeFor(const std::vector<Entry>& Entries) {
    std::uint16_t Capped = 7;
    for (const Entry& Each : Entries)
        if (Each.Tag == Mask)
            Capped = Each.Rights;
    std::uint16_t Owners = 0, Group = 0, Everyone = 0, Users = 7, Groups = 7;
    for (const Entry& Each : Entries) {
        if (Each.Tag == Owner)
            Owners = Each.Rights;
        else if (Each.Tag == OwningGroup)
            Group = Each.Rights & Capped;
        else if (Each.Tag == NamedUser)
            Users &= Each.Rights & Capped;
        else if (Each.Tag == NamedGroup)
            Groups &= Each.Rights & Capped;
        else if (Each.Tag == Others)
            Everyone = Each.Rights;
    }
    return static_cast<mode_t>(Owners << 6 | (Group & Users) << 3 | (Everyone & Users & Groups));
}

} // namespace

int ReadRights(int Fd, const struct stat& Status, FileRights& Rights) {
    Rights.Owner = Status.st_uid;
    Rights.Group = Status.st_gid;
    Rights.Mode = Status.st_mode & 07777;
    const int Error = ReadAttribute(Fd, AccessAcl, Rights.Acl);
    if (Error == ENODATA)
        Rights.Acl.clear();
    return Error == ENODATA ? 0 : Error;
}

bool ReadersWithin(const FileRights& File, const FileRights& Program) {
    if (Program.Owner == FileRights::NoOwner)
        return true;
    const Access Readable(File), Hidden(Program);
    if (!Hidden.UserReads(File.Owner, GroupsOf(File.Owner)))
        return false;
    for (const Entry& Each : Readable.Entries()) {
        if (!(Readable.Gives(Each) & Read))
            continue;
        if (Each.Tag == NamedUser && !Hidden.UserReads(Each.Id, GroupsOf(Each.Id)))
            return false;
        if (Each.Tag == OwningGroup && !Hidden.MembersRead(File.Group))
            return false;
        if (Each.Tag == NamedGroup && !Hidden.MembersRead(Each.Id))
            return false;
        if (Each.Tag == Others && !Hidden.EveryoneReads())
            return false;
    }
    return true;
}

int GiveRightsOf(const FileRights& Program, int New) {
    struct stat Status = {};
    if (::fstat(New, &Status) != 0)
        return errno;
    const uid_t User = ::geteuid();
    if (Status.st_uid != User && User != 0)
        return 0;
    std::optional<gid_t> OwnGroup;
    if (Program.Group != FileRights::NoGroup && Status.st_gid != Program.Group &&
        ::fchown(New, static_cast<uid_t>(-1), Program.Group) != 0) {
        if (errno != EPERM)
            return errno;
        OwnGroup = Status.st_gid;
    }

    const std::vector<Entry> Entries = DrawingEntries(Program, OwnGroup, CurrentUmask());
    if (Entries.size() > 3) {
        const std::string Acl = AclBytes(Entries);
        if (::fsetxattr(New, AccessAcl, Acl.data(), Acl.size(), 0) == 0)
            return 0;
        if (errno != EOPNOTSUPP)
            return errno;
    } else if (::fremovexattr(New, AccessAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
        return errno;
    }
    return ::fchmod(New, ModeFor(Entries)) == 0 ? 0 : errno;
}
