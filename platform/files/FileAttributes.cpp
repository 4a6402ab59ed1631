#include "FileAttributes.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Reads a list or a value whose size is asked first: Read(nullptr, 0) gives
// the size, Read(Buffer, Size) fills it. A file system without extended
// attributes (ENOTSUP) has an empty list.
template <class Reader> bool ReadSized(Reader Read, std::string& Out) {
    for (;;) {
        const ssize_t Size = Read(nullptr, 0);
        Out.clear();
        if (Size <= 0)
            return Size == 0 || errno == ENOTSUP;
        Out.resize(static_cast<std::size_t>(Size));
        const ssize_t Got = Read(Out.data(), Out.size());
        if (Got >= 0) {
            Out.resize(static_cast<std::size_t>(Got));
            return true;
        }
        if (errno != ERANGE) // it grew in between: ask again
            return false;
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

bool CopyExtendedAttributes(int Old, int New) {
    // The calls on descriptors do not take an O_PATH one.
    const std::string OldPath = DescriptorPath(Old);
    std::string List;
    if (!ReadSized([&](char* B, std::size_t S) { return ::listxattr(OldPath.c_str(), B, S); },
                   List))
        return false;
    const std::vector<std::string> OldNames = SplitNames(List);
    for (const std::string& Name : OldNames) {
        std::string Value;
        const bool Read = ReadSized(
            [&](char* B, std::size_t S) { return ::getxattr(OldPath.c_str(), Name.c_str(), B, S); },
            Value);
        if (!Read || ::fsetxattr(New, Name.c_str(), Value.data(), Value.size(), 0) != 0)
            return false;
    }
    if (!ReadSized([&](char* B, std::size_t S) { return ::flistxattr(New, B, S); }, List))
        return false;
    for (const std::string& Name : SplitNames(List))
        if (std::find(OldNames.begin(), OldNames.end(), Name) == OldNames.end() &&
            ::fremovexattr(New, Name.c_str()) != 0)
            return false;
    return true;
}

} // namespace

bool TakeAttributes(int Old, const struct stat& OldStatus, int New) {
    struct stat Status {};
    if (::fstat(New, &Status) != 0)
        return false;
    // The group first: a change of owner or group drops some attributes.
    if (Status.st_gid != OldStatus.st_gid &&
        ::fchown(New, static_cast<uid_t>(-1), OldStatus.st_gid) != 0)
        return false;
    // The ACL sets the group rights too; the rights come after it.
    if (!CopyExtendedAttributes(Old, New) || ::fchmod(New, OldStatus.st_mode & 07777) != 0 ||
        ::fstat(New, &Status) != 0)
        return false;
    // The kernel drops the set-group-ID bit of a group that the user is not in.
    return Status.st_gid == OldStatus.st_gid &&
           (Status.st_mode & 07777) == (OldStatus.st_mode & 07777);
}
