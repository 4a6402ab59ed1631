#include "Files.h"

#include "Exceptions.h"
#include "FileDescriptor.h"
#include "FileNames.h"
#include "FileRights.h"
#include "KernelFiles.h"
#include "PathWalk.h"
#include "ProgramFolders.h"
#include "QuietTime.h"
#include "ReadWrite.h"
#include "Reasons.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

bool SameTime(const timespec& A, const timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

bool Earlier(const timespec& A, const timespec& B) {
    return A.tv_sec < B.tv_sec || (A.tv_sec == B.tv_sec && A.tv_nsec < B.tv_nsec);
}

// How long a file last changed at Last is still within its quiet time.
std::chrono::nanoseconds QuietLeft(const timespec& Last) {
    timespec Now{};
    ::clock_gettime(CLOCK_REALTIME, &Now);
    const std::chrono::nanoseconds Since = std::chrono::seconds(Now.tv_sec - Last.tv_sec) +
                                           std::chrono::nanoseconds(Now.tv_nsec) -
                                           std::chrono::nanoseconds(Last.tv_nsec);
    return QuietLeftAfter(Since);
}

struct stat StatusOf(int Fd) {
    struct stat Status = {};
    if (::fstat(Fd, &Status) != 0)
        throw EReadError(SystemErrorText(errno));
    return Status;
}

// What the load compares between two looks at an open file. Every write moves
// the change time to the present, and nobody can set it back: a writer that
// keeps a file's times sets only the modification time back, which moves the
// change time once more. A new or lost name moves the change time as well.
struct Look {
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};
    timespec Taken{}; // the clock's reading just before the look

    // The later of the two times: the last moment that the file is known to
    // have changed.
    const timespec& LastChange() const { return Earlier(Modified, Changed) ? Changed : Modified; }
    // Whether the look shows the present as both times.
    bool ShowsThePresent() const { return !Earlier(Modified, Taken) && !Earlier(Changed, Taken); }
};

// Looks at the file as its file system sees it now: FUSE and network file
// systems are asked themselves (AT_STATX_FORCE_SYNC), rather than the kernel
// answering with the status it keeps of the file for a while (a second by
// default on FUSE), so that two looks tell what happened between them.
Look LookAt(int Fd) {
    Look Now;
    ::clock_gettime(CLOCK_REALTIME, &Now.Taken);
    struct statx Status = {};
    if (::statx(Fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME | STATX_CTIME,
                &Status) != 0)
        throw EReadError(SystemErrorText(errno));
    Now.Size = static_cast<off_t>(Status.stx_size);
    Now.Modified = {static_cast<time_t>(Status.stx_mtime.tv_sec),
                    static_cast<long>(Status.stx_mtime.tv_nsec)};
    Now.Changed = {static_cast<time_t>(Status.stx_ctime.tv_sec),
                   static_cast<long>(Status.stx_ctime.tv_nsec)};
    return Now;
}

// Whether the file's times say nothing of its writes, as on a file system that
// shows the present as the times of a file that keeps none (some FUSE file
// systems do): the first look and another a moment later each show the
// present as both times, the second a later present than the first, and the
// same size. On a file system that keeps times a file shows that only when it
// is written between the reading of the clock and the look, microseconds
// apart, at both looks; such a writer is then judged as on those file
// systems, by the bytes read a quiet time apart, which its writes move.
bool TimesSayNothing(int Fd, const Look& First) {
    if (!First.ShowsThePresent())
        return false;
    const Look Second = LookAt(Fd);
    return Second.ShowsThePresent() && Earlier(First.Modified, Second.Modified) &&
           Earlier(First.Changed, Second.Changed) && Second.Size == First.Size;
}

// ReadAll, raising EReadError with the system's reason when a read fails.
std::size_t ReadWhole(int Fd, char* Bytes, std::size_t Size) {
    std::size_t Got = 0;
    if (const int Error = ReadAll(Fd, Bytes, Size, Got))
        throw EReadError(SystemErrorText(Error));
    return Got;
}

// Whether the open file holds exactly Bytes[0, Size), read once more from its
// start in small pieces. What the kernel keeps of the file from the first
// read is dropped first: on FUSE and network file systems it would show the
// first read's bytes again, whatever the file holds by now.
bool ReadsTheSame(int Fd, const char* Bytes, std::size_t Size) {
    ::posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED);
    if (::lseek(Fd, 0, SEEK_SET) != 0)
        throw EReadError(SystemErrorText(errno));
    std::vector<char> Piece(1 << 16);
    for (std::size_t Done = 0;;) {
        const std::size_t Got = ReadWhole(Fd, Piece.data(), Piece.size());
        if (Got > Size - Done || std::memcmp(Piece.data(), Bytes + Done, Got) != 0)
            return false;
        Done += Got;
        if (Got < Piece.size())
            return Done == Size;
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
    // the file names another; SIGIO would end the program, so no lease is
    // taken where another cannot be named. SIGURG is ignored unless a program
    // asks for it, as this one never does: a break is seen by asking for the
    // lease once the file is read.
    if (::fcntl(Fd, F_SETSIG, SIGURG) != 0)
        return Lease::None;
    if (::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0)
        return Lease::Held;
    return errno == EAGAIN ? Lease::OpenForWriting : Lease::None;
}

bool LeaseKept(int Fd) {
    return ::fcntl(Fd, F_GETLEASE) == F_RDLCK;
}

// The file that FileName names, opened for reading once every link on the
// way and the file itself are judged; EFOpenError when it may not be read.
// Folders receives the folders that the name led through.
FileDescriptor OpenJudged(const std::string& FileName, std::vector<FolderOnTheWay>& Folders) {
    const auto Refuse = [&](const std::string& Reason) {
        return EFOpenError(ExpandFileName(FileName), Reason);
    };
    PathEnd Path;
    int Error = WalkPath(FileName, Path, WalkFor::Reading, &Folders);
    if (Error == 0 && !Path.Entry)
        Error = ENOENT;
    if (Error == EISDIR) // a missing file named with a slash after it
        Error = ENOENT;
    if (Error != 0)
        throw Refuse(WalkErrorText(Error));
    if (S_ISDIR(Path.Status.st_mode))
        throw Refuse(SystemErrorText(EISDIR));
    if (!S_ISREG(Path.Status.st_mode) || IsKernelInterface(Path.Entry.get()))
        throw Refuse(Reasons::NotRegular);

    // The file that was judged, whatever its name leads to by now. O_NONBLOCK
    // keeps open() from waiting, should it ever meet a FIFO or a lease.
    FileDescriptor File(::open(DescriptorPath(Path.Entry.get()).c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!File && errno == EWOULDBLOCK)
        throw Refuse(Reasons::InUse);
    if (!File)
        throw Refuse(SystemErrorText(errno));
    return File;
}

} // namespace

std::size_t ReadFileBytes(const std::string& FileName,
                          const std::function<char*(std::size_t Size)>& Storage,
                          FileRights* Rights) {
    const auto Refuse = [&](const std::string& Reason) {
        return EFOpenError(ExpandFileName(FileName), Reason);
    };
    std::vector<FolderOnTheWay> Folders;
    const FileDescriptor File = OpenJudged(FileName, Folders);
    const int Fd = File.get();
    if (Rights)
        if (const int Error = ReadRights(Fd, StatusOf(Fd), *Rights))
            throw Refuse(SystemErrorText(Error));

    const Look Before = LookAt(Fd);
    const bool TimesMean = !TimesSayNothing(Fd, Before);
    // Whether a later look shows a write: a size that moved, or a modification
    // time that moved where times mean something. A change time that moved
    // alone may be a write whose time was set back, or a new or lost name.
    const auto Written = [&](const Look& Now) {
        return Now.Size != Before.Size || (TimesMean && !SameTime(Now.Modified, Before.Modified));
    };
    const auto ChangeTimeMoved = [&](const Look& Now) {
        return !SameTime(Now.Changed, Before.Changed);
    };
    // A program changed within the quiet time is read once it has stood
    // unchanged until the quiet time has passed since its last change; a
    // writer at work moves its size or times meanwhile. The lease comes after
    // the wait, so that another program may still open the file for writing
    // during it without waiting for the lease's break. Where a write may hide
    // behind the times (they say nothing, or only the change time moved), the
    // bytes are read twice, a whole quiet time apart, and must agree: a writer
    // that rests for less between two writes has moved them in between.
    bool ReadTwice = !TimesMean;
    if (const std::chrono::nanoseconds Left =
            TimesMean ? QuietLeft(Before.LastChange()) : std::chrono::nanoseconds::zero();
        Left.count() > 0) {
        std::this_thread::sleep_for(Left);
        const Look Settled = LookAt(Fd);
        if (Written(Settled))
            throw Refuse(Reasons::BeingWritten);
        ReadTwice = ChangeTimeMoved(Settled);
    }
    Lease Taken = ReadTwice ? Lease::None : TakeReadLease(Fd);
    if (Taken == Lease::OpenForWriting)
        throw Refuse(Reasons::OpenForWriting);

    // The read asks for one byte more than the file held when it was opened:
    // a file that another process is still writing ends the read there
    // instead of never, and its new size refuses it below.
    const auto Size = static_cast<std::size_t>(Before.Size);
    char* const Bytes = Storage(Size + 1);
    const std::size_t Have = ReadWhole(Fd, Bytes, Size + 1);
    if (Taken == Lease::Held && !LeaseKept(Fd))
        throw Refuse(Reasons::OpenForWriting);
    const Look After = LookAt(Fd);
    if (Have != Size || Written(After))
        throw Refuse(Reasons::Changed);
    // The change time moves also when the file gains or loses a name, as the
    // program that another renames over does. A lease kept to the end shows
    // that nothing wrote meanwhile; without one, the bytes are read twice.
    if (ReadTwice || (ChangeTimeMoved(After) && Taken != Lease::Held)) {
        std::this_thread::sleep_for(QuietTime);
        Taken = TakeReadLease(Fd);
        if (Taken == Lease::OpenForWriting)
            throw Refuse(Reasons::OpenForWriting);
        if (!ReadsTheSame(Fd, Bytes, Have))
            throw Refuse(Reasons::Changed);
        if (Taken == Lease::Held && !LeaseKept(Fd))
            throw Refuse(Reasons::OpenForWriting);
        if (Written(LookAt(Fd)))
            throw Refuse(Reasons::Changed);
    }
    RememberProgramFolders(std::move(Folders));
    return Have;
}
