#include "Files.h"

#include "Exceptions.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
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

// A file is taken as unchanged while its size and its change time, which
// every write moves, stay as they were.
bool SameFile(const struct stat& Before, const struct stat& After) {
    return Before.st_size == After.st_size && Before.st_ctim.tv_sec == After.st_ctim.tv_sec &&
           Before.st_ctim.tv_nsec == After.st_ctim.tv_nsec;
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

const char* const OpenForWriting = "The file is open for writing in another program";

} // namespace

bool IsKernelInterface(int Fd) {
    struct statfs FileSystem {};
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
                          const std::function<char*(std::size_t Size)>& Room) {
    // O_NONBLOCK keeps open() from waiting for the writer of a FIFO.
    FileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!File)
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(errno));

    struct stat Before {};
    if (::fstat(File.get(), &Before) != 0)
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(errno));
    if (S_ISDIR(Before.st_mode))
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(EISDIR));
    if (!S_ISREG(Before.st_mode) || IsKernelInterface(File.get()))
        throw EFOpenError(ExpandFileName(FileName), "Not a regular file");
    const Lease Taken = TakeReadLease(File.get());
    if (Taken == Lease::OpenForWriting)
        throw EFOpenError(ExpandFileName(FileName), OpenForWriting);

    // The read asks for one byte more than the file held when it was opened:
    // a file that another process is still writing ends the read there
    // instead of never, and its new size or change time refuses it below.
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

    // A lease kept to the end guarantees the content; a rename or a link,
    // which moves the change time, does not change it. Without a lease, the
    // size and the change time have to do.
    if (Taken == Lease::Held && !LeaseKept(File.get()))
        throw EFOpenError(ExpandFileName(FileName), OpenForWriting);
    struct stat After {};
    if (::fstat(File.get(), &After) != 0)
        throw EReadError();
    if (Have != Size || (Taken == Lease::None && !SameFile(Before, After)))
        throw EFOpenError(ExpandFileName(FileName), "The file changed while it was read");
    return Have;
}
