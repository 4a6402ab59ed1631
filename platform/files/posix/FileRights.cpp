#include "FileRights.h"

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
constexpr std::uint16_t Read = 4;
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
        : owner_(Rights.Owner), group_(Rights.Group), entries_(EntriesOf(Rights)) {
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

// Rights for a file system without ACLs: each class gets no more than its
// entry gives, and everyone else no more than any named entry does, so that
// one shut out stays shut out.
mode_t ModeFor(const Access& Rights) {
    std::uint16_t Owners = 0, Group = 0, Others = 7, Least = 7;
    for (const Entry& Each : Rights.Entries()) {
        if (Each.Tag == Tag::Owner)
            Owners = Each.Rights;
        else if (Each.Tag == OwningGroup)
            Group = Rights.Gives(Each);
        else if (Each.Tag == Tag::Others)
            Others = Each.Rights;
        else if (Each.Tag != Mask)
            Least &= Rights.Gives(Each);
    }
    return static_cast<mode_t>(Owners << 6 | Group << 3 | (Others & Least));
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
    bool GroupGiven = true;
    if (Program.Group != FileRights::NoGroup && Status.st_gid != Program.Group &&
        ::fchown(New, static_cast<uid_t>(-1), Program.Group) != 0) {
        if (errno != EPERM)
            return errno;
        GroupGiven = false;
    }

    const mode_t Umask = CurrentUmask();
    std::vector<Entry> Entries = EntriesOf(Program);
    const bool HasMask = std::any_of(Entries.begin(), Entries.end(),
                                     [](const Entry& Each) { return Each.Tag == Mask; });
    for (Entry& Each : Entries) {
        Each.Rights &= 6; // read and write: a drawing is not a program to run
        if (Each.Tag == Owner)
            Each.Rights &= static_cast<std::uint16_t>(~Umask >> 6 & 7);
        if (Each.Tag == Others)
            Each.Rights &= static_cast<std::uint16_t>(~Umask & 7);
        if (Each.Tag == (HasMask ? Mask : OwningGroup))
            Each.Rights &= static_cast<std::uint16_t>(~Umask >> 3 & 7);
        if (Each.Tag == OwningGroup && !GroupGiven)
            Each.Rights = 0;
    }

    const Access Given(FileRights{Program.Owner, Program.Group, 0, AclBytes(Entries)});
    if (Entries.size() > 3) {
        const std::string Acl = AclBytes(Entries);
        if (::fsetxattr(New, AccessAcl, Acl.data(), Acl.size(), 0) == 0)
            return 0;
        if (errno != EOPNOTSUPP)
            return errno;
    } else if (::fremovexattr(New, AccessAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
        return errno;
    }
    return ::fchmod(New, ModeFor(Given)) == 0 ? 0 : errno;
}
