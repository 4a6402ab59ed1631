#include "OutputFile.h"

#include "Exceptions.h"
#include "FileAttributes.h"
#include "FileDescriptor.h"
#include "FileNames.h"
#include "HiddenFiles.h"
#include "KernelFiles.h"
#include "PathWalk.h"
#include "ProgramFolders.h"
#include "ReadWrite.h"
#include "Reasons.h"
#include "SharedFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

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

// The save of one file, as OutputFile.h says: the state of the file that is
// written and of the names that it has.
class OutputFile::Save {
public:
    Save(const std::string& FileName, std::uint64_t Size, const FileRights& Program);
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;
    ~Save();

    void Write(const char* Data, std::size_t Size);
    void Commit();

private:
    // What the save does to the name.
    enum class Way {
        New,         // the name was free: a new file takes it, if it still is
        Replacement, // a new file is renamed over the old one
        InPlace,     // the old file itself is written
    };

    // The regular file that the name leads to, as the walk judged it.
    struct Existing {
        int Entry; // O_PATH descriptor
        const struct stat& Status;
        const struct stat& FolderStatus;
    };

    void Decide(const Existing& Old, const FileRights& Program, std::uint64_t Size);
    void OpenNew(Way Chosen, const FileRights& Program, std::uint64_t Size);
    void ReplaceWithNew(const Existing& Old, const FileRights& Program, std::uint64_t Size);
    bool OpenReplacement(const Existing& Old, std::uint64_t Size);
    void OpenInPlace(const Existing& Old, const FileRights& Program, std::uint64_t Size);
    int OpenUnnamedOrHidden();
    int OpenHidden();
    int TakeName();
    int LinkToHiddenName();
    void GiveBackRoom() noexcept;
    void GiveUp() noexcept;
    // Every failure gives up what the save made, then raises EFCreateError
    // with the system's reason for Error, or Reason; FailWriting raises
    // EWriteError instead.
    [[noreturn]] void Fail(int Error);
    [[noreturn]] void Fail(const std::string& Reason);
    [[noreturn]] void FailWriting(int Error);
    [[noreturn]] void FailAfterNaming(int Error);

    std::string full_path_; // the name made absolute, for messages
    FileDescriptor folder_; // O_PATH descriptor of the folder that holds name_
    std::string name_;      // the entry in folder_ that is saved
    FileDescriptor file_;
    Way way_ = Way::InPlace;
    std::uint64_t written_ = 0; // bytes written so far, the length of a file written in place
    std::string hidden_name_;   // a name in folder_ that the new file has until it takes name_
    bool owns_name_ = false;    // name_ is the new file's, and goes with it when the save fails
    dev_t own_device_ = 0;      // the new file, told apart from what may take its name
    ino_t own_inode_ = 0;

    // A file written in place: the room that its reservation may have taken
    // beyond what the old file held, to be given back should the save stop.
    bool reserved_ = false;
    std::vector<std::pair<off_t, off_t>> old_holes_; // [start, end) within the reserved room
};

OutputFile::Save::Save(const std::string& FileName, std::uint64_t Size, const FileRights& Program)
    : full_path_(ExpandFileName(FileName)) {
    PathEnd Target;
    std::vector<FolderOnTheWay> Folders;
    if (const int Error = WalkPath(FileName, Target, WalkFor::Saving, &Folders))
        Fail(WalkErrorText(Error));
    // The folder part is walked in as it stood at the load, or not at all.
    if (const std::size_t Slash = FileName.rfind('/'); Slash != std::string::npos) {
        const std::string FolderText = FileName.substr(0, Slash);
        for (const FolderOnTheWay& Each : Folders)
            if (Each.Text == FolderText && !SameFolderAsProgram(Each))
                Fail(Reasons::FolderReplaced);
    }
    folder_ = std::move(Target.Folder);
    name_ = Target.Name;

    if (Target.Entry && (!S_ISREG(Target.Status.st_mode) || IsKernelInterface(Target.Entry.get())))
        Fail(Reasons::NotRegular);

    RemoveStaleHiddenFiles(folder_.get());
    if (!Target.Entry)
        OpenNew(Way::New, Program, Size);
    else
        Decide({Target.Entry.get(), Target.Status, Target.FolderStatus}, Program, Size);
}

OutputFile::Save::~Save() {
    GiveUp();
}

// Chooses how an existing regular file Old is saved, and opens what is
// written.
void OutputFile::Save::Decide(const Existing& Old, const FileRights& Program, std::uint64_t Size) {
    // Where others may write, whatever the name leads to may have been put
    // there by a neighbour: planted, linked, or renamed from another name in
    // the folder, also a file of the user's own. It keeps what it is only when
    // that shows nobody anything that the program hides from them.
    if (OthersMayWrite(Old.FolderStatus)) {
        FileRights Rights;
        if (const int Error = ReadRights(Old.Entry, Old.Status, Rights))
            Fail(Error);
        if (Old.Status.st_nlink != 1 || !ReadersWithin(Rights, Program)) {
            ReplaceWithNew(Old, Program, Size);
            return;
        }
    }
    // A file of the user's with one link is replaced by one that is the same
    // file to the user.
    const uid_t User = ::geteuid();
    const bool Writable = (Old.Status.st_mode & S_IWUSR) || User == 0;
    if (Old.Status.st_uid == User && Old.Status.st_nlink == 1 && Writable &&
        OpenReplacement(Old, Size))
        return;
    OpenInPlace(Old, Program, Size);
}

// A new drawing of the user's with the program's rights, for a free name.
void OutputFile::Save::OpenNew(Way Chosen, const FileRights& Program, std::uint64_t Size) {
    way_ = Chosen;
    if (const int Error = OpenUnnamedOrHidden())
        Fail(Error);
    if (const int Error = GiveRightsOf(Program, file_.get()))
        Fail(Error);
    if (const int Error = ReserveOrCheck(file_.get(), Size))
        Fail(Error);
}

// A new drawing of the user's with the program's rights in place of Old, where
// the folder lets the user rename over it; else "Permission denied". Old and
// its other names keep their content.
void OutputFile::Save::ReplaceWithNew(const Existing& Old, const FileRights& Program,
                                      std::uint64_t Size) {
    if (!MayReplaceIn(folder_.get(), Old.FolderStatus, Old.Status))
        Fail(EACCES);
    OpenNew(Way::Replacement, Program, Size);
}

// Opens the new file that replaces Old and takes its attributes; false when
// the file is to be written in place instead: the folder may not be written,
// or the new file cannot take Old's attributes for this user. A file system
// that fails while they are copied (no room, an I/O error) fails the save
// instead: writing Old in place on it could lose Old.
bool OutputFile::Save::OpenReplacement(const Existing& Old, std::uint64_t Size) {
    way_ = Way::Replacement;
    if (const int Error = OpenUnnamedOrHidden()) {
        if (NoRightToWrite(Error))
            return false;
        Fail(Error);
    }
    if (const int Error = TakeAttributes(Old.Entry, Old.Status, file_.get())) {
        if (Error == EWOULDBLOCK) // reading its inode flags would wait for a lease
            Fail(Reasons::InUse);
        if (!CannotBeTheSameFile(Error))
            Fail(Error);
        GiveUp();
        return false;
    }
    if (const int Error = ReserveOrCheck(file_.get(), Size))
        Fail(Error);
    return true;
}

// Opens the file that was judged, Old, for writing through its descriptor:
// its name may lead elsewhere by now. No byte of it changes before the file
// is locked against other saves and Size bytes of room are reserved; it is
// cut to its new length only in Commit.
//
// Where that cannot be done safely and the folder lets the user, a new
// drawing takes Old's place instead: when another user's file may not be
// written by the user (a team mate's drawing made under a umask that keeps
// the team from writing it), and when the file system cannot reserve room
// (FUSE, an exFAT stick), where a write that fails half way would leave Old
// partly new. A file with several names is written in place all the same,
// so that its names show one file; without a reservation, after the room
// that the file system reports is checked.
void OutputFile::Save::OpenInPlace(const Existing& Old, const FileRights& Program,
                                   std::uint64_t Size) {
    way_ = Way::InPlace;
    const bool Replaceable =
        Old.Status.st_nlink == 1 && MayReplaceIn(folder_.get(), Old.FolderStatus, Old.Status);
    file_.reset(
        ::open(DescriptorPath(Old.Entry).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file_) {
        const int Error = errno;
        if (Error == EWOULDBLOCK)
            Fail(Reasons::InUse);
        if (NoRightToWrite(Error) && Old.Status.st_uid != ::geteuid() && Replaceable) {
            OpenNew(Way::Replacement, Program, Size);
            return;
        }
        Fail(Error);
    }
    // Writes to it wait as usual; only the open must not wait for a lease.
    if (::fcntl(file_.get(), F_SETFL, 0) != 0)
        Fail(errno);
    if (const int Error = LockWhole(file_.get()); Error == EAGAIN || Error == EACCES)
        Fail(Reasons::LockedByAnother);
    else if (Error != 0)
        Fail(Error);
    struct stat Status = {};
    if (::fstat(file_.get(), &Status) != 0)
        Fail(errno);
    old_holes_ =
        HolesBefore(file_.get(), std::min<off_t>(Status.st_size, static_cast<off_t>(Size)));
    reserved_ = true; // from here, also a reservation that fails half way is given back
    int Error = Reserve(file_.get(), Size);
    if (Error == EOPNOTSUPP && Replaceable) {
        reserved_ = false; // nothing was reserved
        GiveUp();
        OpenNew(Way::Replacement, Program, Size);
        return;
    }
    if (Error == EOPNOTSUPP)
        Error = RoomReported(file_.get(), Size) ? 0 : ENOSPC;
    if (Error != 0)
        Fail(Error);
}

// Makes the new file, unnamed where the file system can, else under a fresh
// hidden name; readable by the user alone until it has its rights. The errno
// value on failure.
int OutputFile::Save::OpenUnnamedOrHidden() {
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!file_) {
        if (const int Error = errno; !NoUnnamedFiles(Error))
            return Error;
        if (const int Error = OpenHidden())
            return Error;
    }
    struct stat Status = {};
    if (::fstat(file_.get(), &Status) != 0)
        return errno;
    own_device_ = Status.st_dev;
    own_inode_ = Status.st_ino;
    return 0;
}

int OutputFile::Save::OpenHidden() {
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

void OutputFile::Save::Write(const char* Data, std::size_t Size) {
    std::size_t Written = 0;
    const int Error = WriteAll(file_.get(), Data, Size, Written);
    written_ += Written;
    if (Error != 0)
        FailWriting(Error);
}

void OutputFile::Save::Commit() {
    if (way_ == Way::InPlace && ::ftruncate(file_.get(), static_cast<off_t>(written_)) != 0)
        FailWriting(errno);
    reserved_ = false; // the file holds the whole new content and nothing past it
    if (::fsync(file_.get()) != 0)
        FailWriting(errno);
    if (way_ != Way::InPlace) {
        if (const int Error = TakeName())
            Fail(Error);
        // The drawing has its name: whatever fails now cannot be undone.
        owns_name_ = false;
        if (const int Error = FlushFolder(folder_.get(), file_.get()))
            FailAfterNaming(Error);
    }
    if (::close(file_.release()) != 0)
        FailAfterNaming(errno);
    owns_name_ = false;
}

// Gives the new file the drawing's name: a new drawing only while the name is
// still free, a replacement over the old file. The errno value on failure,
// EEXIST when a new drawing's name has been taken meanwhile.
int OutputFile::Save::TakeName() {
    if (way_ == Way::Replacement) {
        if (hidden_name_.empty())
            if (const int Error = LinkToHiddenName())
                return Error;
        if (::renameat(folder_.get(), hidden_name_.c_str(), folder_.get(), name_.c_str()) != 0)
            return errno;
        hidden_name_.clear();
        return 0;
    }
    if (hidden_name_.empty()) {
        if (::linkat(AT_FDCWD, DescriptorPath(file_.get()).c_str(), folder_.get(), name_.c_str(),
                     AT_SYMLINK_FOLLOW) != 0)
            return errno;
    } else {
        // A file system that cannot tell a free name from a taken one in the
        // rename (EINVAL) renames over whatever appeared meanwhile.
        if (::renameat2(folder_.get(), hidden_name_.c_str(), folder_.get(), name_.c_str(),
                        RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL ||
             ::renameat(folder_.get(), hidden_name_.c_str(), folder_.get(), name_.c_str()) != 0))
            return errno;
        hidden_name_.clear();
    }
    owns_name_ = true;
    return 0;
}

int OutputFile::Save::LinkToHiddenName() {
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
void OutputFile::Save::GiveBackRoom() noexcept {
    for (const auto& [Start, End] : old_holes_) {
        const off_t From = std::max(Start, static_cast<off_t>(written_));
        if (From < End)
            ::fallocate(file_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, From, End - From);
    }
    struct stat Status = {};
    if (::fstat(file_.get(), &Status) == 0)
        (void)!::ftruncate(file_.get(), Status.st_size);
}

// Leaves the folder as the save found it, as far as it can: what the new file
// took is given back, and a name that it took goes again, if it still names
// the new file. Keeps errno.
void OutputFile::Save::GiveUp() noexcept {
    const int Error = errno;
    if (file_ && reserved_)
        GiveBackRoom();
    reserved_ = false;
    file_.reset();
    if (owns_name_) {
        struct stat Named = {};
        if (::fstatat(folder_.get(), name_.c_str(), &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
            Named.st_dev == own_device_ && Named.st_ino == own_inode_)
            ::unlinkat(folder_.get(), name_.c_str(), 0);
        owns_name_ = false;
    }
    if (!hidden_name_.empty()) {
        ::unlinkat(folder_.get(), hidden_name_.c_str(), 0);
        hidden_name_.clear();
    }
    errno = Error;
}

void OutputFile::Save::Fail(int Error) {
    Fail(SystemErrorText(Error));
}

void OutputFile::Save::Fail(const std::string& Reason) {
    GiveUp();
    throw EFCreateError(full_path_, Reason);
}

void OutputFile::Save::FailWriting(int Error) {
    GiveUp();
    throw EWriteError(SystemErrorText(Error));
}

// A flush of the folder or a close that fails once the drawing has its name
// or is written over the old one: the new drawing stays where it is, and the
// message says so after the system's reason. Nothing is flushed again: after
// an I/O error the kernel may have dropped what it could not write, and a
// second fsync would report success all the same.
void OutputFile::Save::FailAfterNaming(int Error) {
    file_.reset();
    const char* What = way_ == Way::Replacement ? Reasons::ReplacedButNotKept
                       : way_ == Way::New       ? Reasons::SavedButNotKept
                                                : Reasons::WrittenButNotKept;
    throw EWriteError(SystemErrorText(Error) + ". " + What);
}

OutputFile::OutputFile(const std::string& FileName, std::uint64_t Size, const FileRights& Program)
    : save_(std::make_unique<Save>(FileName, Size, Program)) {}

OutputFile::~OutputFile() = default;

void OutputFile::Write(const char* Data, std::size_t Size) {
    save_->Write(Data, Size);
}

void OutputFile::Commit() {
    save_->Commit();
}
