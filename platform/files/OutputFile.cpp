#include "OutputFile.h"

#include "Exceptions.h"
#include "FileAttributes.h"
#include "Files.h"
#include "HiddenFiles.h"
#include "PathWalk.h"
#include "StickyFolders.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A regular file with one link that the user owns and may write: a new file
// that takes its attributes is the same file to the user.
bool IsOwnSoleFile(const struct stat& Existing) {
    const uid_t User = ::geteuid();
    return Existing.st_nlink == 1 && Existing.st_uid == User &&
           ((Existing.st_mode & S_IWUSR) || User == 0);
}

// The errors of a file system that cannot make unnamed files; older kernels
// take O_TMPFILE for O_DIRECTORY and say EISDIR.
bool NoUnnamedFiles(int Error) {
    return Error == EOPNOTSUPP || Error == EISDIR;
}

// The errors of a folder that the user may not write to.
bool NoRightToWrite(int Error) {
    return Error == EACCES || Error == EPERM;
}

constexpr int Attempts = 100;

const char* const LockedByAnother = "The file is locked by another program";

// Locks the whole file for writing until its open file description is closed;
// the errno value on failure, EAGAIN or EACCES when another holds a lock.
int LockWhole(int File) {
    struct flock Lock = {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET; // from the start, with l_len 0 to the end and beyond
    return ::fcntl(File, F_OFD_SETLK, &Lock) == 0 ? 0 : errno;
}

// Reserves Size bytes from the start of File without changing its size: the
// errno value on failure, 0 also where the file system cannot reserve. A
// reservation that keeps the size is not held against the process's file
// size limit, which would stop the write half way: that is checked here.
int Reserve(int File, std::uint64_t Size) {
    if (Size == 0)
        return 0;
    rlimit Limit{};
    if (::getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
        Size > Limit.rlim_cur)
        return EFBIG;
    int Result;
    do
        Result = ::fallocate(File, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(Size));
    while (Result != 0 && errno == EINTR);
    return Result == 0 || errno == EOPNOTSUPP ? 0 : errno;
}

// Gives back the blocks that a reservation took beyond the end of a file: a
// reservation that failed half way, or a write that stopped short of it,
// would otherwise keep them, and a disk that was full stays full. Cutting
// the file to its own length keeps every byte.
void ReleaseRoomPastTheEnd(int File) noexcept {
    const int Error = errno;
    struct stat Status = {};
    if (::fstat(File, &Status) == 0)
        (void)!::ftruncate(File, Status.st_size);
    errno = Error;
}

} // namespace

OutputFile::OutputFile(const std::string& FileName, std::uint64_t Size, mode_t Rights)
    : full_path_(ExpandFileName(FileName)) {
    PathEnd Target;
    if (const int Error = WalkPath(FileName, Target))
        Fail(Error);
    folder_ = std::move(Target.Folder);
    name_ = Target.Name;

    if (Target.Entry && (!S_ISREG(Target.Status.st_mode) || IsKernelInterface(Target.Entry.get())))
        throw EFCreateError(full_path_, "Not a regular file");
    if (Target.Entry && !MayWriteExisting(Target.Status, Target.FolderStatus))
        Fail(EACCES);

    RemoveStaleHiddenFiles(folder_.get());
    if (!Target.Entry)
        OpenNew(Rights & 0666);
    else if (!IsOwnSoleFile(Target.Status) || !OpenReplacement(Target.Entry.get(), Target.Status))
        OpenInPlace(Target.Entry.get(), Size);
}

OutputFile::~OutputFile() {
    GiveUp();
}

void OutputFile::OpenNew(mode_t Rights) {
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, Rights));
    way_ = Way::LinkToName;
    if (file_)
        return;
    if (const int Error = errno; !NoUnnamedFiles(Error))
        Fail(Error);
    if (const int Error = OpenHidden(Rights))
        Fail(Error);
    way_ = Way::RenameOverName;
}

// Opens the new file that replaces Old; false when the file is to be written
// in place instead: the folder may not be written, or the new file cannot
// take Old's attributes for this user. A file system that fails while they
// are copied (no room, an I/O error) fails the save instead: writing Old in
// place on it could lose Old.
bool OutputFile::OpenReplacement(int Old, const struct stat& OldStatus) {
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file_) {
        int Error = errno;
        // A hidden file is readable by the user alone until it has Old's rights.
        if (NoUnnamedFiles(Error))
            Error = OpenHidden(0600);
        if (Error != 0 && NoRightToWrite(Error))
            return false;
        if (Error != 0)
            Fail(Error);
    }
    if (const int Error = TakeAttributes(Old, OldStatus, file_.get())) {
        if (!CannotBeTheSameFile(Error))
            Fail(Error);
        GiveUp();
        return false;
    }
    way_ = Way::RenameOverName;
    return true;
}

// Opens the file that was judged, Old, for writing through its descriptor:
// its name may lead elsewhere by now. No byte of it changes before the file
// is locked against other saves and Size bytes of room are reserved; it is
// cut to its new length only in Commit.
void OutputFile::OpenInPlace(int Old, std::uint64_t Size) {
    file_.reset(::open(DescriptorPath(Old).c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!file_)
        Fail(errno);
    way_ = Way::InPlace;
    if (const int Error = LockWhole(file_.get()); Error == EAGAIN || Error == EACCES) {
        GiveUp();
        throw EFCreateError(full_path_, LockedByAnother);
    } else if (Error != 0) {
        Fail(Error);
    }
    locked_ = true;
    if (const int Error = Reserve(file_.get(), Size))
        Fail(Error);
}

// Makes the new file under a fresh hidden name; the errno value on failure.
int OutputFile::OpenHidden(mode_t Mode) {
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        own_name_ = RandomHiddenName();
        file_.reset(::openat(folder_.get(), own_name_.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode));
        if (file_)
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int Error = errno;
    own_name_.clear();
    return Error;
}

void OutputFile::Write(const char* Data, std::size_t Size) {
    while (Size > 0) {
        const ssize_t Written = ::write(file_.get(), Data, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            GiveUp();
            throw EWriteError();
        }
        Data += Written;
        Size -= static_cast<std::size_t>(Written);
        written_ += static_cast<std::uint64_t>(Written);
    }
}

void OutputFile::Commit() {
    int Error = 0;
    if (way_ == Way::LinkToName)
        Error = LinkUnnamed(name_);
    else if (way_ == Way::RenameOverName && own_name_.empty())
        Error = LinkHidden();
    if (Error != 0)
        Fail(Error);

    if (way_ == Way::InPlace && ::ftruncate(file_.get(), static_cast<off_t>(written_)) != 0) {
        GiveUp();
        throw EWriteError();
    }
    if (::close(file_.release()) != 0) {
        GiveUp();
        throw EWriteError();
    }
    if (way_ == Way::RenameOverName &&
        ::renameat(folder_.get(), own_name_.c_str(), folder_.get(), name_.c_str()) != 0)
        Fail(errno);
    own_name_.clear();
}

// Links the unnamed file to Name in the folder; the errno value on failure,
// EEXIST when the name has been taken meanwhile. From then on the file is
// removed again when the save is given up.
int OutputFile::LinkUnnamed(const std::string& Name) {
    if (::linkat(AT_FDCWD, DescriptorPath(file_.get()).c_str(), folder_.get(), Name.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
        return errno;
    own_name_ = Name;
    return 0;
}

int OutputFile::LinkHidden() {
    int Error = 0;
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        Error = LinkUnnamed(RandomHiddenName());
        if (Error != EEXIST)
            break;
    }
    return Error;
}

void OutputFile::GiveUp() noexcept {
    if (file_ && locked_)
        ReleaseRoomPastTheEnd(file_.get());
    file_.reset();
    if (!own_name_.empty()) {
        ::unlinkat(folder_.get(), own_name_.c_str(), 0);
        own_name_.clear();
    }
}

void OutputFile::Fail(int Error) {
    GiveUp();
    throw EFCreateError(full_path_, SystemErrorText(Error));
}
