#include "SaveTarget.h"

#include "FileAttributes.h"
#include "FileDescriptor.h"
#include "HiddenFiles.h"
#include "KernelFiles.h"
#include "PathWalk.h"
#include "ProgramFolders.h"
#include "Rights.h"
#include "SharedFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// The save on Linux: each step of the save (OutputFile.cpp) as Linux takes
// it, and what Linux adds to its promises.
//
// The name is walked one component at a time (PathWalk.h), each symbolic link
// judged before it is followed, in the folder part as at the end; on a stick
// or share whose owners and modes may come from its mount (MountTrust.h), a
// link is followed only where it leads to an entry on that mount ("The link
// leads out of its stick or share"), and never at the drawing's name ("The
// drawing's name is a link on a stick or share"). All that
// follows happens relative to the folder that holds the last entry, so that a
// link swapped in the path during the save cannot redirect it. What the name
// leads to decides how the file is saved:
//
// - Nothing: a new drawing. The bytes go to an unnamed file (O_TMPFILE) in
//   the folder, which takes the name once every byte is written and flushed.
//   It gets the program's rights (FileRights.h: its group where the user may
//   give it, its ACL, less the umask), so that a drawing is never more
//   readable than the program it was made from. A failed or killed save
//   leaves nothing.
// - The user's own regular file with one link, which the user may write and
//   whose group, rights, ACL, extended attributes and inode flags a new file
//   can take (FileAttributes.h): replaced. The bytes go to an unnamed file
//   that has taken the old file's attributes before its first byte; once
//   every byte is written and flushed it is linked to a hidden name
//   (HiddenFiles.h) and renamed over the old file. A failed save leaves the
//   old file and nothing else. A save killed between the link and the rename
//   leaves the old file and the complete new one under its hidden name; the
//   next save in that folder removes such a file of the user's once it is
//   StaleMinutes old. When an attribute cannot be copied for a failure of the
//   file system (ENOSPC, EDQUOT, EIO), the save fails with the system's
//   reason and the old file stays as it was; only an attribute or flag that
//   this user cannot give the new file (EPERM, EACCES, EOPNOTSUPP) makes the
//   save write in place.
// - In a folder that others may write to (SharedFolders.h), a file that
//   someone may have planted there, under the name the user is about to
//   write: another user's file, or one with several links. Such a file is
//   written in place only when it has one link and everyone who may read it
//   may read the program too (ReadersWithin), so that no neighbour reads what
//   the program's rights hide; otherwise it is replaced by a new drawing of
//   the user's, with the program's rights, where the folder lets the user
//   rename over it, and else refused: "Permission denied".
// - Any other regular file (one with several links or another user's, in a
//   folder that nobody else may write to; an own file whose group the user is
//   not in, whose attributes this user cannot give a new file or which the
//   user may not read; a file in a folder that the user may not write to):
//   written in place, so that it keeps its owner, links and attributes. It is
//   opened without truncating it and without waiting for a lease (a file that
//   another program holds under a lease, as file-sync tools and file servers
//   do, is refused at once: "The file is in use by another program"), and
//   locked (an open file description lock, F_WRLCK over the whole file) until
//   it is closed; a file on which another program holds a lock of that kind
//   or a POSIX record lock is refused at once: "The file is locked by another
//   program". Then the new content's room is reserved (below) before a byte
//   changes. The bytes are written from the start, the file is cut to their
//   length and flushed. A copy-on-write file system (btrfs) may still run out
//   of room while overwriting what was reserved, and an I/O error or a kill
//   while the file is written leaves it partly new, with the rest of the old
//   content after it. The lock is advisory: a program that writes the file
//   without locking it, or that holds a lock of the flock kind, is not
//   stopped.
// - No regular file (a folder, FIFO, socket or device, or a file of /proc,
//   /sys and the like, which is regular in name only): refused with "Not a
//   regular file", without being opened.
//
// Every file, new or old, is given the room of the whole content before its
// first byte (fallocate, FALLOC_FL_KEEP_SIZE, so that an old file's length
// does not change): a disk without that much room, a quota or a file size
// limit below it refuses the save before the work. What a reservation took
// that the save does not use is given back when the save stops short: the
// blocks beyond the file's end, and those that filled holes of a sparse old
// file. On a file system that cannot reserve (FUSE, exFAT), the free room
// that it reports is checked instead.
//
// A save reports success only once the drawing is on the disk: its data is
// flushed (fsync) before it takes its name, and the folder after; a file
// written in place is flushed before it is closed. Once the new file has the
// name (or a file written in place is flushed), nothing is undone: a flush of
// the folder or a close that fails then is not tried again and is reported
// as an EWriteError whose message says, after the system's reason, that the
// new drawing is in place but the disk may not have kept it.
//
// When the unnamed file cannot be made for lack of room or inodes (ENOSPC,
// EDQUOT), the save fails with the system's reason and an old file stays as
// it was. Only a file system that has no unnamed files gets a hidden file
// instead, made with O_EXCL, written, and renamed to the name at the end
// (without replacing a file that appeared meanwhile, where the file system
// can tell); a save killed before the rename leaves it for a later save to
// remove, as above.
//
// The file behind a descriptor is named through /proc/self/fd, to link the
// unnamed file, to open a judged file for writing and to read its attributes
// and flags: without /proc, the save fails.
namespace {

// The errors of a file system that cannot make unnamed files; older kernels
// take O_TMPFILE for O_DIRECTORY and say EISDIR.
bool NoUnnamedFiles(int Error) {
    return Error == EOPNOTSUPP || Error == EISDIR;
}

constexpr int Attempts = 100;

// Locks the whole file for writing until its open file description is closed;
// the errno value on failure, EAGAIN or EACCES when another holds a lock.
int LockWhole(int File) {
    struct flock Lock = {};
    Lock.l_type = F_WRLCK;
    Lock.l_whence = SEEK_SET; // from the start, with l_len 0 to the end and beyond
    return ::fcntl(File, F_OFD_SETLK, &Lock) == 0 ? 0 : errno;
}

// Whether the file system that holds File reports room for Size bytes in
// File beyond the blocks that it holds already; true when it reports nothing.
bool RoomReported(int File, std::uint64_t Size) {
    struct statvfs Disk = {};
    struct stat Status = {};
    if (::fstatvfs(File, &Disk) != 0 || Disk.f_blocks == 0 || ::fstat(File, &Status) != 0)
        return true;
    const std::uint64_t Block = Disk.f_frsize != 0 ? Disk.f_frsize : Disk.f_bsize;
    const std::uint64_t Needed = (Size + Block - 1) / Block * Block;
    const auto Held = static_cast<std::uint64_t>(Status.st_blocks) * 512;
    return Needed <= Held || Needed - Held <= static_cast<std::uint64_t>(Disk.f_bavail) * Block;
}

// Reserves Size bytes from the start of File without changing its size: 0,
// EOPNOTSUPP where the file system cannot reserve, or the errno value. A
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
    return Result == 0 ? 0 : errno;
}

// Reserve, or where the file system cannot reserve, the room that it reports
// checked instead: ENOSPC when it is short.
int ReserveOrCheck(int File, std::uint64_t Size) {
    const int Error = Reserve(File, Size);
    if (Error != EOPNOTSUPP)
        return Error;
    return RoomReported(File, Size) ? 0 : ENOSPC;
}

// The holes of File within its first End bytes, where a reservation puts
// blocks that the old content did not have. Leaves the file's offset at 0.
std::vector<std::pair<off_t, off_t>> HolesBefore(int File, off_t End) {
    std::vector<std::pair<off_t, off_t>> Holes;
    for (off_t At = 0; At < End;) {
        const off_t Hole = ::lseek(File, At, SEEK_HOLE);
        if (Hole < 0 || Hole >= End)
            break;
        off_t Data = ::lseek(File, Hole, SEEK_DATA);
        if (Data < 0) // a hole up to the end of the file
            Data = End;
        Holes.emplace_back(Hole, std::min(Data, End));
        At = Data;
    }
    ::lseek(File, 0, SEEK_SET);
    return Holes;
}

// A folder's flush: the names in it reach the disk. A folder that the user
// may write to but not read (a drop box) cannot be opened to be flushed:
// File, which has just taken its name there, is flushed once more, which on
// a journalling file system (ext4, xfs, btrfs) brings its name with it;
// elsewhere the name may not outlive a power loss. (Flushing the whole file
// system instead would wait for every other program's data.) A file system
// that cannot flush a folder (EINVAL) keeps nothing back.
int FlushFolder(int Folder, int File) {
    const FileDescriptor Listing(::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!Listing)
        return ::fsync(File) == 0 ? 0 : errno;
    if (::fsync(Listing.get()) == 0 || errno == EINVAL)
        return 0;
    return errno;
}

} // namespace

struct SaveTarget::State {
    FileDescriptor folder_; // O_PATH descriptor of the folder that holds name_
    std::string name_;      // the entry in folder_ that is saved
    // The regular file that the name leads to, as the walk judged it: an
    // O_PATH descriptor, its status and its folder's.
    FileDescriptor old_;
    struct stat old_status_ = {};
    struct stat folder_status_ = {};

    FileDescriptor file_;
    std::uint64_t written_ = 0; // bytes written so far
    std::string hidden_name_;   // a name in folder_ that the new file has until it takes name_

    // A file written in place: the room that its reservation may have taken
    // beyond what the old file held, to be given back should the save stop.
    bool reserved_ = false;
    std::vector<std::pair<off_t, off_t>> old_holes_; // [start, end) within the reserved room

    int OpenUnnamedOrHidden();
    int OpenHidden();
    int LinkToHiddenName();
    void GiveBackRoom() noexcept;
};

SaveTarget::SaveTarget() : state_(std::make_unique<State>()) {}

SaveTarget::~SaveTarget() {
    GiveUp();
}

std::error_code SaveTarget::Find(const std::string& FileName, bool& Exists) {
    PathEnd Target;
    std::vector<FolderOnTheWay> Folders;
    if (const int Error = WalkPath(FileName, Target, WalkFor::Saving, &Folders))
        return WalkError(Error);
    // The folder part is walked in as it stood at the load, or not at all.
    if (const std::size_t Slash = FileName.rfind('/'); Slash != std::string::npos) {
        const std::string FolderText = FileName.substr(0, Slash);
        for (const FolderOnTheWay& Each : Folders)
            if (Each.Text == FolderText && !SameFolderAsProgram(Each))
                return FileError::FolderReplaced;
    }
    State& S = *state_;
    S.folder_ = std::move(Target.Folder);
    S.name_ = Target.Name;
    Exists = static_cast<bool>(Target.Entry);
    if (Exists && (!S_ISREG(Target.Status.st_mode) || IsKernelInterface(Target.Entry.get())))
        return FileError::NotRegular;
    S.old_ = std::move(Target.Entry);
    S.old_status_ = Target.Status;
    S.folder_status_ = Target.FolderStatus;
    return {};
}

void SaveTarget::SweepStale() noexcept {
    RemoveStaleHiddenFiles(state_->folder_.get());
}

// Where others may write, whatever the name leads to may have been put there
// by a neighbour: planted, linked, or renamed from another name in the folder,
// also a file of the user's own. It keeps what it is only when that shows
// nobody anything that the program hides from them; else a new drawing of the
// user's takes its place where the folder lets the user rename over it, and
// the save is refused where it does not. A file of the user's with one link
// is replaced by one that is the same file to the user.
std::error_code SaveTarget::Choose(const FileRights& Program, SaveWay& Way) {
    const State& S = *state_;
    if (OthersMayWrite(S.folder_status_)) {
        FileRights Rights;
        if (const int Error = ReadRights(S.old_.get(), S.old_status_, Rights))
            return SystemError(Error);
        if (S.old_status_.st_nlink != 1 || !ReadersWithin(Rights, Program)) {
            if (!MayReplaceIn(S.folder_.get(), S.folder_status_, S.old_status_))
                return SystemError(EACCES);
            Way = SaveWay::OwnInstead;
            return {};
        }
    }
    const uid_t User = ::geteuid();
    const bool Writable = (S.old_status_.st_mode & S_IWUSR) || User == 0;
    Way = S.old_status_.st_uid == User && S.old_status_.st_nlink == 1 && Writable
              ? SaveWay::Replacement
              : SaveWay::InPlace;
    return {};
}

std::error_code SaveTarget::OpenNew(SaveWay) {
    if (const int Error = state_->OpenUnnamedOrHidden())
        return SystemError(Error);
    return {};
}

std::error_code SaveTarget::GiveProgramsRights(const FileRights& Program) {
    if (const int Error = GiveRightsOf(Program, state_->file_.get()))
        return SystemError(Error);
    return {};
}

std::error_code SaveTarget::TakeOldOnesAttributes() {
    State& S = *state_;
    const int Error = TakeAttributes(S.old_.get(), S.old_status_, S.file_.get());
    if (Error == 0)
        return {};
    if (Error == EWOULDBLOCK) // reading its inode flags would wait for a lease
        return FileError::InUse;
    if (CannotBeTheSameFile(Error))
        GiveUp();
    return SystemError(Error);
}

// Opens the file that was judged for writing through its descriptor: its name
// may lead elsewhere by now. It is cut to its new length only in Cut.
//
// Where that cannot be done safely and the folder lets the user, a new
// drawing takes its place instead: when another user's file may not be
// written by the user (a team mate's drawing made under a umask that keeps
// the team from writing it), and when the file system cannot reserve room
// (FUSE, an exFAT stick), where a write that fails half way would leave the
// old file partly new. A file with several names is written in place all the
// same, so that its names show one file; without a reservation, after the
// room that the file system reports is checked.
std::error_code SaveTarget::OpenOld(std::uint64_t Size, SaveWay& Way) {
    State& S = *state_;
    const bool Replaceable = S.old_status_.st_nlink == 1 &&
                             MayReplaceIn(S.folder_.get(), S.folder_status_, S.old_status_);
    S.file_.reset(
        ::open(DescriptorPath(S.old_.get()).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!S.file_) {
        const int Error = errno;
        if (Error == EWOULDBLOCK)
            return FileError::InUse;
        if (NoRight(SystemError(Error)) && S.old_status_.st_uid != ::geteuid() && Replaceable) {
            Way = SaveWay::OwnInstead;
            return {};
        }
        return SystemError(Error);
    }
    // Writes to it wait as usual; only the open must not wait for a lease.
    if (::fcntl(S.file_.get(), F_SETFL, 0) != 0)
        return LastSystemError();
    if (const int Error = LockWhole(S.file_.get()); Error == EAGAIN || Error == EACCES)
        return FileError::LockedByAnother;
    else if (Error != 0)
        return SystemError(Error);
    struct stat Status = {};
    if (::fstat(S.file_.get(), &Status) != 0)
        return LastSystemError();
    S.old_holes_ =
        HolesBefore(S.file_.get(), std::min<off_t>(Status.st_size, static_cast<off_t>(Size)));
    S.reserved_ = true; // from here, also a reservation that fails half way is given back
    int Error = ::Reserve(S.file_.get(), Size);
    if (Error == EOPNOTSUPP && Replaceable) {
        S.reserved_ = false; // nothing was reserved
        GiveUp();
        Way = SaveWay::OwnInstead;
        return {};
    }
    if (Error == EOPNOTSUPP)
        Error = RoomReported(S.file_.get(), Size) ? 0 : ENOSPC;
    return Error != 0 ? SystemError(Error) : std::error_code{};
}

std::error_code SaveTarget::Reserve(std::uint64_t Size) {
    if (const int Error = ReserveOrCheck(state_->file_.get(), Size))
        return SystemError(Error);
    return {};
}

std::error_code SaveTarget::WriteSome(const char* Bytes, std::size_t Size, std::size_t& Wrote) {
    ssize_t Result;
    do
        Result = ::write(state_->file_.get(), Bytes, Size);
    while (Result < 0 && errno == EINTR);
    if (Result < 0)
        return LastSystemError();
    Wrote = static_cast<std::size_t>(Result);
    state_->written_ += Wrote;
    return {};
}

std::error_code SaveTarget::Cut(std::uint64_t Length) {
    if (::ftruncate(state_->file_.get(), static_cast<off_t>(Length)) != 0)
        return LastSystemError();
    state_->reserved_ = false; // the file holds the whole new content and nothing past it
    return {};
}

std::error_code SaveTarget::Flush() {
    return ::fsync(state_->file_.get()) == 0 ? std::error_code{} : LastSystemError();
}

// A new drawing takes the name only while it is still free; a file system
// that cannot tell a free name from a taken one in the rename (EINVAL) renames
// over whatever appeared meanwhile. A new file that stands in for the old one
// is linked to a hidden name first and renamed over the old file from there.
std::error_code SaveTarget::TakeName(SaveWay Way) {
    State& S = *state_;
    const int Folder = S.folder_.get();
    if (Way != SaveWay::New) {
        if (S.hidden_name_.empty())
            if (const int Error = S.LinkToHiddenName())
                return SystemError(Error);
        if (::renameat(Folder, S.hidden_name_.c_str(), Folder, S.name_.c_str()) != 0)
            return LastSystemError();
        S.hidden_name_.clear();
        return {};
    }
    if (S.hidden_name_.empty()) {
        if (::linkat(AT_FDCWD, DescriptorPath(S.file_.get()).c_str(), Folder, S.name_.c_str(),
                     AT_SYMLINK_FOLLOW) != 0)
            return LastSystemError();
        return {};
    }
    if (::renameat2(Folder, S.hidden_name_.c_str(), Folder, S.name_.c_str(), RENAME_NOREPLACE) !=
            0 &&
        (errno != EINVAL ||
         ::renameat(Folder, S.hidden_name_.c_str(), Folder, S.name_.c_str()) != 0))
        return LastSystemError();
    S.hidden_name_.clear();
    return {};
}

std::error_code SaveTarget::FlushFolder() {
    if (const int Error = ::FlushFolder(state_->folder_.get(), state_->file_.get()))
        return SystemError(Error);
    return {};
}

std::error_code SaveTarget::Close() {
    return ::close(state_->file_.release()) == 0 ? std::error_code{} : LastSystemError();
}

// Keeps errno.
void SaveTarget::GiveUp() noexcept {
    State& S = *state_;
    const int Error = errno;
    if (S.file_ && S.reserved_)
        S.GiveBackRoom();
    S.reserved_ = false;
    S.file_.reset();
    if (!S.hidden_name_.empty()) {
        ::unlinkat(S.folder_.get(), S.hidden_name_.c_str(), 0);
        S.hidden_name_.clear();
    }
    errno = Error;
}

// Makes the new file, unnamed where the file system can, else under a fresh
// hidden name; readable by the user alone until it has its rights. The errno
// value on failure.
int SaveTarget::State::OpenUnnamedOrHidden() {
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!file_) {
        if (const int Error = errno; !NoUnnamedFiles(Error))
            return Error;
        return OpenHidden();
    }
    return 0;
}

int SaveTarget::State::OpenHidden() {
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        hidden_name_ = RandomHiddenName();
        file_.reset(::openat(folder_.get(), hidden_name_.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file_)
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int Error = errno;
    hidden_name_.clear();
    return Error;
}

int SaveTarget::State::LinkToHiddenName() {
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        std::string Name = RandomHiddenName();
        if (::linkat(AT_FDCWD, DescriptorPath(file_.get()).c_str(), folder_.get(), Name.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            hidden_name_ = std::move(Name);
            return 0;
        }
        if (errno != EEXIST)
            break;
    }
    return errno;
}

// Gives back the blocks that a reservation took and the save did not use: a
// reservation that failed half way, or a write that stopped short of it,
// would otherwise keep them, and a disk that was full stays full. Holes of
// the old file beyond the bytes written are punched again, and the file is
// cut to its own length, which drops what lies beyond its end; every byte is
// kept.
void SaveTarget::State::GiveBackRoom() noexcept {
    for (const auto& [Start, End] : old_holes_) {
        const off_t From = std::max(Start, static_cast<off_t>(written_));
        if (From < End)
            ::fallocate(file_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, From, End - From);
    }
    struct stat Status = {};
    if (::fstat(file_.get(), &Status) == 0)
        (void)!::ftruncate(file_.get(), Status.st_size);
}
