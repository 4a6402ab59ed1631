#include "FileAttributes.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Reads a list or a value whose size is asked first: Read(nullptr, 0) gives
// the size, Read(Buffer, Size) fills it. Returns 0 or the errno value. A file
// system without extended attributes (ENOTSUP) has an empty list.
template <class Reader> int ReadSized(Reader Read, std::string& Out) {
    for (;;) {
        const ssize_t Size = Read(nullptr, 0);
        Out.clear();
        if (Size == 0 || (Size < 0 && errno == ENOTSUP))
            return 0;
        if (Size < 0)
            return errno;
        Out.resize(static_cast<std::size_t>(Size));
        const ssize_t Got = Read(Out.data(), Out.size());
        if (Got >= 0) {
            Out.resize(static_cast<std::size_t>(Got));
            return 0;
        }
        if (errno != ERANGE) // it grew in between: ask again
            return errno;
    }
}

std::vector<std::string> SplitNames(const std::string& List) {
    std::vector<std::string> Names;
    for (std::size_t Start = 0; Start < List.size();) {
        const std::size_t End = List.find('\0', Start);
        Names.push_back(List.substr(Start, End - Start));
        Start = End + 1;
    }
    return Names;
}

int CopyExtendedAttributes(int Old, int New) {
    // The calls on descriptors do not take an O_PATH one.
    const std::string OldPath = DescriptorPath(Old);
    std::string List;
    if (const int Error = ReadSized(
            [&](char* B, std::size_t S) { return ::listxattr(OldPath.c_str(), B, S); }, List))
        return Error;
    const std::vector<std::string> OldNames = SplitNames(List);
    for (const std::string& Name : OldNames) {
        std::string Value;
        const int Error = ReadSized(
            [&](char* B, std::size_t S) { return ::getxattr(OldPath.c_str(), Name.c_str(), B, S); },
            Value);
        if (Error == ENODATA) // removed since the list was read
            continue;
        if (Error != 0)
            return Error;
        if (::fsetxattr(New, Name.c_str(), Value.data(), Value.size(), 0) != 0)
            return errno;
    }
    if (const int Error =
            ReadSized([&](char* B, std::size_t S) { return ::flistxattr(New, B, S); }, List))
        return Error;
    for (const std::string& Name : SplitNames(List))
        if (std::find(OldNames.begin(), OldNames.end(), Name) == OldNames.end() &&
            ::fremovexattr(New, Name.c_str()) != 0)
            return errno;
    return 0;
}

// The inode flags that a new file takes from the old one: those that the
// owner of a file may set, and data journalling, which only a privileged
// user may set and whose loss would change the file. Immutable and
// append-only are not among them: a file that has either cannot be saved.
constexpr int CopiedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                            FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_DIRSYNC_FL |
                            FS_NOCOW_FL | FS_NOCOMP_FL | FS_PROJINHERIT_FL;

// The errors of a file system that has no inode flags.
bool NoInodeFlags(int Error) {
    return Error == ENOTTY || Error == ENOTSUP || Error == EINVAL;
}

int CopyInodeFlags(int Old, int New) {
    // The kernel takes and gives an int, whatever the request's name says.
    int NewFlags = 0;
    if (::ioctl(New, FS_IOC_GETFLAGS, &NewFlags) != 0)
        return NoInodeFlags(errno) ? 0 : errno;
    // The request needs an open file; O_PATH will not do.
    const FileDescriptor Readable(
        ::open(DescriptorPath(Old).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!Readable)
        return errno;
    int OldFlags = 0;
    if (::ioctl(Readable.get(), FS_IOC_GETFLAGS, &OldFlags) != 0)
        return NoInodeFlags(errno) ? 0 : errno;
    const int Wanted = (NewFlags & ~CopiedFlags) | (OldFlags & CopiedFlags);
    if (Wanted != NewFlags && ::ioctl(New, FS_IOC_SETFLAGS, &Wanted) != 0)
        return errno;
    return 0;
}

} // namespace

bool CannotBeTheSameFile(int Error) {
    return Error == EPERM || Error == EACCES || Error == EOPNOTSUPP;
}

int TakeAttributes(int Old, const struct stat& OldStatus, int New) {
    struct stat Status = {};
    if (::fstat(New, &Status) != 0)
        return errno;
    // The group first: a change of owner or group drops some attributes.
    if (Status.st_gid != OldStatus.st_gid &&
        ::fchown(New, static_cast<uid_t>(-1), OldStatus.st_gid) != 0)
        return errno;
    // The ACL sets the group rights too; the rights come after it.
    if (const int Error = CopyExtendedAttributes(Old, New))
        return Error;
    if (::fchmod(New, OldStatus.st_mode & 07777) != 0 || ::fstat(New, &Status) != 0)
        return errno;
    // The kernel drops the set-group-ID bit of a group that the user is not in.
    if (Status.st_gid != OldStatus.st_gid ||
        (Status.st_mode & 07777) != (OldStatus.st_mode & 07777))
        return EPERM;
    return CopyInodeFlags(Old, New);
}

int ReadAttribute(int Fd, const char* Name, std::string& Value) {
    // The calls on descriptors do not take an O_PATH one.
    const std::string Path = DescriptorPath(Fd);
    return ReadSized([&](char* B, std::size_t S) { return ::getxattr(Path.c_str(), Name, B, S); },
                     Value);
}
