#include "LoadSource.h"

#include "Exceptions.h"
#include "FileDescriptor.h"
#include "FileError.h"
#include "KernelFiles.h"
#include "PathWalk.h"
#include "ProgramFolders.h"
#include "QuietTime.h"
#include "ReadWrite.h"
#include "Rights.h"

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

// The load on Linux: each step of the load (Files.cpp) as Linux takes it,
// and what Linux adds to its promises.
//
// The name is walked by descriptors as the save walks it (PathWalk.h): every
// symbolic link on the way is judged before it is followed, and in a folder
// that others may write to only the user's and root's links are
// (SharedFolders.h); on a stick or share whose owners and modes may come from
// its mount (MountTrust.h), a link is followed only where it leads to an
// entry on that mount ("The link leads out of its stick or share"); the file
// is then opened through the descriptor of the entry that was judged, so a
// link swapped meanwhile cannot redirect it. A file of /proc, /sys and the
// like is regular in name only: "Not a regular file". A file held under
// another program's write lease is refused without waiting for the lease
// ("The file is in use by another program"). A program that is being written
// or changes while it is read is seen thus:
// - a file that the user owns is read under a read lease, which refuses a file
//   that another program holds open for writing on this machine (also through
//   a shared mapping) and one opened for writing during the read;
// - a file changed less than a quiet time ago (QuietTime.h), by the later of its
//   modification and change times (every write moves the change time, and no
//   writer can set it back), is read only once the quiet time has passed
//   since that change, and refused when its size or modification time moved
//   meanwhile ("The file is being written by another program");
// - every file is refused when its size or modification time moves during the
//   read ("The file changed while it was read"); a change time that moves
//   alone (a write whose modification time was set back, or a name gained or
//   lost, as when the file is renamed over), during the wait or, without a
//   lease kept, during the read, refuses it unless its bytes, read again a
//   quiet time later, agree;
// - on a file system whose times say nothing of the writes (it shows the
//   present at every look), the bytes are read twice, a quiet time apart, and
//   must agree.
// A writer that rests longer than the quiet time cannot be told from one that
// has finished: the program is loaded as it stood; and where only the bytes
// tell, a writer that puts back, a quiet time later, the very bytes that the
// file held at the first read is not seen. The rights that the load gives are
// the file's owner, group, permission bits and access ACL.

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
        throw EReadError(ReasonText(LastSystemError()));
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
        throw EReadError(ReasonText(LastSystemError()));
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
        throw EReadError(ReasonText(SystemError(Error)));
    return Got;
}

// Whether the open file holds exactly Bytes[0, Size), read once more from its
// start in small pieces. What the kernel keeps of the file from the first
// read is dropped first: on FUSE and network file systems it would show the
// first read's bytes again, whatever the file holds by now.
bool ReadsTheSame(int Fd, const char* Bytes, std::size_t Size) {
    ::posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED);
    if (::lseek(Fd, 0, SEEK_SET) != 0)
        throw EReadError(ReasonText(LastSystemError()));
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

} // namespace

struct LoadSource::State {
    std::vector<FolderOnTheWay> folders_; // the folders that the name led through
    FileDescriptor file_;
    Look before_;            // the file as it was opened
    bool times_mean_ = true; // its times tell its writes
    bool read_twice_ = false;
    Lease taken_ = Lease::None;

    // Whether a later look shows a write: a size that moved, or a
    // modification time that moved where times mean something. A change time
    // that moved alone may be a write whose time was set back, or a new or
    // lost name.
    bool Written(const Look& Now) const {
        return Now.Size != before_.Size ||
               (times_mean_ && !SameTime(Now.Modified, before_.Modified));
    }
    bool ChangeTimeMoved(const Look& Now) const { return !SameTime(Now.Changed, before_.Changed); }
};

LoadSource::LoadSource() : state_(std::make_unique<State>()) {}

LoadSource::~LoadSource() = default;

std::error_code LoadSource::Open(const std::string& FileName) {
    PathEnd Path;
    int Error = WalkPath(FileName, Path, WalkFor::Reading, &state_->folders_);
    if (Error == 0 && !Path.Entry)
        Error = ENOENT;
    if (Error == EISDIR) // a missing file named with a slash after it
        Error = ENOENT;
    if (Error != 0)
        return WalkError(Error);
    if (S_ISDIR(Path.Status.st_mode))
        return SystemError(EISDIR);
    if (!S_ISREG(Path.Status.st_mode) || IsKernelInterface(Path.Entry.get()))
        return FileError::NotRegular;

    // The file that was judged, whatever its name leads to by now. O_NONBLOCK
    // keeps open() from waiting, should it ever meet a FIFO or a lease.
    state_->file_.reset(::open(DescriptorPath(Path.Entry.get()).c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!state_->file_ && errno == EWOULDBLOCK)
        return FileError::InUse;
    if (!state_->file_)
        return LastSystemError();
    return {};
}

std::error_code LoadSource::ReadRights(FileRights& Rights) {
    const int Fd = state_->file_.get();
    if (const int Error = ::ReadRights(Fd, StatusOf(Fd), Rights))
        return SystemError(Error);
    return {};
}

// A program changed within the quiet time is read once it has stood unchanged
// until the quiet time has passed since its last change; a writer at work
// moves its size or times meanwhile. The lease comes after the wait, so that
// another program may still open the file for writing during it without
// waiting for the lease's break. Where a write may hide behind the times
// (they say nothing, or only the change time moved), the bytes are read
// twice, a whole quiet time apart, and must agree: a writer that rests for
// less between two writes has moved them in between.
std::error_code LoadSource::Settle(std::uint64_t& Size) {
    State& S = *state_;
    const int Fd = S.file_.get();
    S.before_ = LookAt(Fd);
    S.times_mean_ = !TimesSayNothing(Fd, S.before_);
    S.read_twice_ = !S.times_mean_;
    if (const std::chrono::nanoseconds Left =
            S.times_mean_ ? QuietLeft(S.before_.LastChange()) : std::chrono::nanoseconds::zero();
        Left.count() > 0) {
        std::this_thread::sleep_for(Left);
        const Look Settled = LookAt(Fd);
        if (S.Written(Settled))
            return FileError::BeingWritten;
        S.read_twice_ = S.ChangeTimeMoved(Settled);
    }
    S.taken_ = S.read_twice_ ? Lease::None : TakeReadLease(Fd);
    if (S.taken_ == Lease::OpenForWriting)
        return FileError::OpenForWriting;
    Size = static_cast<std::uint64_t>(S.before_.Size);
    return {};
}

std::error_code LoadSource::Read(char* Bytes, std::size_t Size, std::size_t& Got) {
    if (const int Error = ReadAll(state_->file_.get(), Bytes, Size, Got))
        return SystemError(Error);
    return {};
}

// The change time moves also when the file gains or loses a name, as the
// program that another renames over does. A lease kept to the end shows that
// nothing wrote meanwhile; without one, the bytes are read twice.
std::error_code LoadSource::Unchanged(const char* Bytes, std::size_t Got, std::uint64_t Size) {
    State& S = *state_;
    const int Fd = S.file_.get();
    if (S.taken_ == Lease::Held && !LeaseKept(Fd))
        return FileError::OpenForWriting;
    const Look After = LookAt(Fd);
    if (Got != Size || S.Written(After))
        return FileError::Changed;
    if (S.read_twice_ || (S.ChangeTimeMoved(After) && S.taken_ != Lease::Held)) {
        std::this_thread::sleep_for(QuietTime);
        S.taken_ = TakeReadLease(Fd);
        if (S.taken_ == Lease::OpenForWriting)
            return FileError::OpenForWriting;
        if (!ReadsTheSame(Fd, Bytes, Got))
            return FileError::Changed;
        if (S.taken_ == Lease::Held && !LeaseKept(Fd))
            return FileError::OpenForWriting;
        if (S.Written(LookAt(Fd)))
            return FileError::Changed;
    }
    return {};
}

void LoadSource::RememberFolders() {
    RememberProgramFolders(std::move(state_->folders_));
}
