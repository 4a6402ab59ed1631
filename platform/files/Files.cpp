#include "Files.h"

#include "Exceptions.h"
#include "FileAttributes.h"
#include "FileDescriptor.h"
#include "PathWalk.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

std::string ExpandFileName(const std::string& FileName) {
    if (FileName.empty())
        return FileName;
    std::error_code Ignored;
    std::filesystem::path Absolute = std::filesystem::absolute(FileName, Ignored);
    if (Absolute.empty())
        return FileName;
    return Absolute.lexically_normal().string();
}

std::string SystemErrorText(int Error) {
    return std::generic_category().message(Error);
}

namespace {

// A program modified less than this long ago may still be being written: it
// is read once it has been left alone for this long, and refused when it
// changed meanwhile. Two seconds is at least the step of the coarsest clocks
// that file systems keep times in (a second on ext3 and many network servers,
// two on FAT), so that a write after the wait moves the modification time,
// and longer than the second for which FUSE keeps a file's status by default.
// A post-processor or an editor writes a program in one go, in far less; a
// writer that pauses longer between two writes cannot be told from one that
// has finished. A user who opens a program at once after saving it waits what
// is left of the two seconds; through the file dialog, seldom any of it.
constexpr std::chrono::nanoseconds QuietTime = std::chrono::seconds(2);

bool SameTime(const timespec& A, const timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

// Every write moves a file's size or its modification time. (A program that
// sets the time back, as cp -p, tar and rsync do, sets it once the content is
// complete.)
bool ContentMoved(const struct stat& Before, const struct stat& After) {
    return Before.st_size != After.st_size || !SameTime(Before.st_mtim, After.st_mtim);
}

// How long a file modified at Modified is still within its quiet time; a
// time ahead of the clock waits one full quiet time.
std::chrono::nanoseconds QuietLeft(const timespec& Modified) {
    timespec Now{};
    ::clock_gettime(CLOCK_REALTIME, &Now);
    const std::chrono::nanoseconds Since = std::chrono::seconds(Now.tv_sec - Modified.tv_sec) +
                                           std::chrono::nanoseconds(Now.tv_nsec) -
                                           std::chrono::nanoseconds(Modified.tv_nsec);
    if (Since < std::chrono::nanoseconds::zero())
        return QuietTime;
    return Since < QuietTime ? QuietTime - Since : std::chrono::nanoseconds::zero();
}

// Whether the open file holds exactly Bytes[0, Size), read once more from its
// start in small pieces.
bool ReadsTheSame(int Fd, const char* Bytes, std::size_t Size) {
    std::vector<char> Piece(1 << 16);
    std::size_t Done = 0;
    for (;;) {
        const ssize_t Got = ::pread(Fd, Piece.data(), Piece.size(), static_cast<off_t>(Done));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            throw EReadError();
        if (Got == 0)
            return Done == Size;
        const auto Length = static_cast<std::size_t>(Got);
        if (Length > Size - Done || std::memcmp(Piece.data(), Bytes + Done, Length) != 0)
            return false;
        Done += Length;
    }
}

// A read lease on a file open for reading. While it is held, no other program
// has the file open for writing; one that opens it for writing or truncates
// it breaks the lease and waits until the lease is given back (when the file
// is closed) or the kernel's lease-break-time has passed. The kernel grants
// one to the file's owner (and to root); others get none.
enum class Lease { Held, OpenForWriting, None };

Lease TakeReadLease(int Fd) {
    // The kernel tells of a break with a signal to the holder, SIGIO unless
    // the file names another; SIGIO would end the program. SIGURG is ignored
    // unless a program asks for it, as this one never does: a break is seen
    // by asking for the lease once the file is read.
    ::fcntl(Fd, F_SETSIG, SIGURG);
    if (::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0)
        return Lease::Held;
    return errno == EAGAIN ? Lease::OpenForWriting : Lease::None;
}

bool LeaseKept(int Fd) {
    return ::fcntl(Fd, F_GETLEASE) == F_RDLCK;
}

// Mode with group bits that say what the file's owning group may do. Where
// the file has an access ACL, the group bits of its mode are the ACL's mask,
// the most that a named user or group may get; the owning group's own entry
// may give less.
// The ACL is read as the kernel stores it: a version, then entries of a tag,
// the rights and an id.
mode_t WithOwningGroupsRights(int Fd, mode_t Mode) {
    constexpr std::uint16_t OwningGroup = 0x04; // ACL_GROUP_OBJ
    std::string Acl;
    if (ReadAttribute(Fd, "system.posix_acl_access", Acl) != 0)
        return Mode;
    const auto Half = [&](std::size_t At) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(Acl[At]) |
                                          static_cast<unsigned char>(Acl[At + 1]) << 8);
    };
    for (std::size_t Entry = 4; Entry + 8 <= Acl.size(); Entry += 8)
        if (Half(Entry) == OwningGroup)
            return (Mode & ~static_cast<mode_t>(S_IRWXG)) |
                   (static_cast<mode_t>(Half(Entry + 2) & 07) << 3 & Mode);
    return Mode;
}

const char* const OpenForWriting = "The file is open for writing in another program";
const char* const BeingWritten = "The file is being written by another program";
const char* const Changed = "The file changed while it was read";

} // namespace

bool IsKernelInterface(int Fd) {
    struct statfs FileSystem = {};
    if (::fstatfs(Fd, &FileSystem) != 0)
        return false;
    switch (FileSystem.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
        return true;
    default:
        return false;
    }
}

std::size_t ReadFileBytes(const std::string& FileName,
                          const std::function<char*(std::size_t Size)>& Room, mode_t* Mode) {
    PathEnd Path;
    int Error = WalkPath(FileName, Path);
    if (Error == 0 && !Path.Entry)
        Error = ENOENT;
    if (Error == EISDIR) // a missing file named with a slash after it
        Error = ENOENT;
    if (Error != 0)
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(Error));
    if (S_ISDIR(Path.Status.st_mode))
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(EISDIR));
    if (!S_ISREG(Path.Status.st_mode) || IsKernelInterface(Path.Entry.get()))
        throw EFOpenError(ExpandFileName(FileName), "Not a regular file");

    // The file that was judged, whatever its name leads to by now. O_NONBLOCK
    // keeps open() from waiting, should it ever meet a FIFO.
    FileDescriptor File(::open(DescriptorPath(Path.Entry.get()).c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!File) {
        Error = errno;
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(Error));
    }
    struct stat Before = {};
    if (::fstat(File.get(), &Before) != 0) {
        Error = errno;
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(Error));
    }
    if (Mode)
        *Mode = WithOwningGroupsRights(File.get(), Before.st_mode);

    // A program modified within the quiet time is read once it has been left
    // alone for that long; a writer at work moves its size or time meanwhile.
    // The lease comes after the wait, so that another program may still open
    // the file for writing during it without waiting for the lease's break.
    if (const std::chrono::nanoseconds Left = QuietLeft(Before.st_mtim); Left.count() > 0) {
        std::this_thread::sleep_for(Left);
        struct stat Settled = {};
        if (::fstat(File.get(), &Settled) != 0)
            throw EReadError();
        if (ContentMoved(Before, Settled))
            throw EFOpenError(ExpandFileName(FileName), BeingWritten);
        Before = Settled;
    }
    const Lease Taken = TakeReadLease(File.get());
    if (Taken == Lease::OpenForWriting)
        throw EFOpenError(ExpandFileName(FileName), OpenForWriting);

    // The read asks for one byte more than the file held when it was opened:
    // a file that another process is still writing ends the read there
    // instead of never, and its new size refuses it below.
    const auto Size = static_cast<std::size_t>(Before.st_size);
    char* const Bytes = Room(Size + 1);
    std::size_t Have = 0;
    while (Have < Size + 1) {
        const ssize_t Got = ::read(File.get(), Bytes + Have, Size + 1 - Have);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            throw EReadError();
        if (Got == 0)
            break;
        Have += static_cast<std::size_t>(Got);
    }

    if (Taken == Lease::Held && !LeaseKept(File.get()))
        throw EFOpenError(ExpandFileName(FileName), OpenForWriting);
    struct stat After = {};
    if (::fstat(File.get(), &After) != 0)
        throw EReadError();
    if (Have != Size || ContentMoved(Before, After))
        throw EFOpenError(ExpandFileName(FileName), Changed);
    // The change time moves also when the file gains or loses a name, as the
    // program that another renames over does. A lease kept to the end shows
    // that nothing wrote meanwhile; without one, the bytes are read again.
    if (!SameTime(Before.st_ctim, After.st_ctim) && Taken != Lease::Held) {
        if (!ReadsTheSame(File.get(), Bytes, Have))
            throw EFOpenError(ExpandFileName(FileName), Changed);
        struct stat Again = {};
        if (::fstat(File.get(), &Again) != 0)
            throw EReadError();
        if (ContentMoved(Before, Again))
            throw EFOpenError(ExpandFileName(FileName), Changed);
    }
    return Have;
}
