#include "PathWalk.h"

#include "FileError.h"
#include "MountTrust.h"
#include "SharedFolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel gives up after as many links in one name.
constexpr int MaxLinks = 40;

FileDescriptor OpenPath(int Folder, const char* Name) {
    return FileDescriptor(::openat(Folder, Name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Takes the first component off Rest: the text up to the next slash, after
// any slashes it starts with. What is left keeps its leading slash.
std::string NextComponent(std::string& Rest) {
    const std::size_t Start = Rest.find_first_not_of('/');
    if (Start == std::string::npos) {
        Rest.clear();
        return "";
    }
    const std::size_t End = std::min(Rest.find('/', Start), Rest.size());
    std::string Component = Rest.substr(Start, End - Start);
    Rest.erase(0, End);
    return Component;
}

// The target of a link, read from the link's own descriptor, so that it is
// the link that was judged.
int ReadLink(int Link, std::string& Target) {
    char Buffer[PATH_MAX];
    const ssize_t Length = ::readlinkat(Link, "", Buffer, sizeof Buffer);
    if (Length < 0)
        return errno;
    if (Length == 0)
        return ENOENT;
    if (static_cast<std::size_t>(Length) == sizeof Buffer)
        return ENAMETOOLONG;
    Target.assign(Buffer, static_cast<std::size_t>(Length));
    return 0;
}

// The link that is being resolved on a file system whose owners come from
// the mount: the mount that its target must lead to, and where the target
// ends: the walk is past it once only the Tail last bytes of the rest are
// left. What the target passes through on the way is judged as any name is;
// only where it leads counts here, so that an absolute link into the same
// stick or share keeps working.
struct MountBound {
    MountIdentity Mount;
    std::size_t Tail = 0;
};

// 0 when the open file Fd lies on Bound's mount, else LeavesItsMount, or
// the errno value.
int WithinBound(int Fd, const MountBound& Bound) {
    MountIdentity Mount;
    if (const int Error = MountOf(Fd, Mount))
        return Error;
    return SameMount(Mount, Bound.Mount) ? 0 : LeavesItsMount;
}

} // namespace

int WalkPath(const std::string& FileName, PathEnd& End, WalkFor For,
             std::vector<FolderOnTheWay>* Folders) {
    if (FileName.empty())
        return ENOENT;
    std::string Rest = FileName;
    FileDescriptor Folder = OpenPath(AT_FDCWD, Rest[0] == '/' ? "/" : ".");
    int Links = 0;
    // How much of Rest, at its end, is still FileName's own text: a link's
    // target goes before it.
    std::size_t OwnLeft = Rest.size();
    const auto Remember = [&](int Reached) {
        struct stat Status = {};
        if (Folders && Rest.size() == OwnLeft && ::fstat(Reached, &Status) == 0)
            Folders->push_back(
                {FileName.substr(0, FileName.size() - OwnLeft), Status.st_dev, Status.st_ino});
    };
    if (Folder && Rest[0] == '/')
        Remember(Folder.get());
    std::optional<MountBound> Bound;
    for (;;) {
        if (!Folder)
            return errno;
        // The next component is the target's no more once it starts in the
        // tail that followed the link: the target has led to Folder.
        if (Bound && Rest.find_first_not_of('/') >= Rest.size() - Bound->Tail) {
            if (const int Error = WithinBound(Folder.get(), *Bound))
                return Error;
            Bound.reset();
        }
        std::string Name = NextComponent(Rest);
        OwnLeft = std::min(OwnLeft, Rest.size());
        // Only slashes may follow the last component; they ask for a folder.
        const bool Last = Rest.find_first_not_of('/') == std::string::npos;
        const bool MustBeFolder = !Rest.empty();
        if (Name.empty())
            Name = "."; // the name ends in its folder itself, as "/" does
        if (Name == "." && !Last)
            continue;

        FileDescriptor Entry = OpenPath(Folder.get(), Name.c_str());
        if (!Entry && errno == ENOENT && Last) {
            if (MustBeFolder)
                return EISDIR;
            End.Name = Name;
            End.Entry.reset();
            break;
        }
        if (!Entry)
            return errno;
        struct stat Status = {};
        if (::fstat(Entry.get(), &Status) != 0)
            return errno;

        if (S_ISLNK(Status.st_mode)) {
            struct stat FolderStatus = {};
            if (++Links > MaxLinks)
                return ELOOP;
            if (::fstat(Folder.get(), &FolderStatus) != 0)
                return errno;
            if (!MayFollowLink(Status, FolderStatus))
                return EACCES;
            // A link within the target of another keeps the first one's
            // bound, which lasts longer and names the same mount.
            if (!Bound && OwnersMayComeFromTheMount(Folder.get())) {
                Bound.emplace();
                if (const int Error = MountOf(Folder.get(), Bound->Mount))
                    return Error;
                Bound->Tail = Rest.size();
            }
            if (Bound && Last && For == WalkFor::Saving)
                return EndsInAMountsLink;
            std::string Target;
            if (const int Error = ReadLink(Entry.get(), Target))
                return Error;
            Rest = Target + Rest;
            if (Target[0] == '/')
                Folder = OpenPath(AT_FDCWD, "/");
            continue;
        }
        if (!Last) {
            if (!S_ISDIR(Status.st_mode))
                return ENOTDIR;
            Folder = std::move(Entry);
            Remember(Folder.get());
            continue;
        }
        if (MustBeFolder && !S_ISDIR(Status.st_mode))
            return ENOTDIR;
        End.Name = Name;
        End.Entry = std::move(Entry);
        End.Status = Status;
        break;
    }
    // A link at the end of the name: its target has led to the entry.
    if (Bound)
        if (const int Error = WithinBound(End.Entry ? End.Entry.get() : Folder.get(), *Bound))
            return Error;
    if (::fstat(Folder.get(), &End.FolderStatus) != 0)
        return errno;
    End.Folder = std::move(Folder);
    return 0;
}

std::error_code WalkError(int Error) {
    switch (Error) {
    case LeavesItsMount:
        return FileError::LinkLeavesItsMount;
    case EndsInAMountsLink:
        return FileError::SavedNameIsAMountsLink;
    default:
        return SystemError(Error);
    }
}
