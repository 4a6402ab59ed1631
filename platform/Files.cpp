#include "Files.h"

#include "Exceptions.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

constexpr std::size_t ReadChunk = 1 << 20;

} // namespace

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

GrowableArray<char> ReadFileBytes(const std::string& FileName) {
    // O_NONBLOCK keeps open() from waiting for the writer of a FIFO.
    int Fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0)
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(errno));
    FdCloser Closer{Fd};

    struct stat Status {};
    if (::fstat(Fd, &Status) != 0)
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(errno));
    if (S_ISDIR(Status.st_mode))
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(EISDIR));
    if (!S_ISREG(Status.st_mode))
        throw EFOpenError(ExpandFileName(FileName), "Not a regular file");

    // The size is known, but a file may grow while it is read: the last read
    // is the one that finds no more bytes.
    GrowableArray<char> Bytes;
    Bytes.reserve(static_cast<std::size_t>(Status.st_size) + 1);
    for (;;) {
        const std::size_t Have = Bytes.size();
        if (Have == Bytes.capacity())
            Bytes.reserve(Have + ReadChunk);
        const ssize_t Got = ::read(Fd, Bytes.data() + Have, Bytes.capacity() - Have);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            throw EReadError();
        if (Got == 0)
            break;
        Bytes.resize_uninitialized(Have + static_cast<std::size_t>(Got));
    }
    return Bytes;
}

FileReplacement::FileReplacement(const std::string& FileName)
    : full_path_(ExpandFileName(FileName)), target_(full_path_) {
    if (FileName.empty())
        throw EFCreateError(full_path_, SystemErrorText(ENOENT));

    // Saving through a symbolic link replaces the file that it points at.
    if (char* Resolved = ::realpath(full_path_.c_str(), nullptr)) {
        target_ = Resolved;
        std::free(Resolved);
    }

    struct stat Existing {};
    bool Exists = ::stat(target_.c_str(), &Existing) == 0;
    if (Exists && S_ISDIR(Existing.st_mode))
        throw EFCreateError(full_path_, SystemErrorText(EISDIR));
    if (Exists && ::access(target_.c_str(), W_OK) != 0)
        throw EFCreateError(full_path_, SystemErrorText(errno));

    std::filesystem::path Target(target_);
    std::string Prefix = (Target.parent_path() / ("." + Target.filename().string())).string();
    static std::atomic<unsigned> Counter{0};
    for (int Attempt = 0; fd_ < 0; ++Attempt) {
        temporary_ =
            Prefix + "." + std::to_string(::getpid()) + "-" + std::to_string(Counter++) + ".tmp";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || Attempt == 100))
            throw EFCreateError(full_path_, SystemErrorText(errno));
    }
    if (Exists) {
        // The new file takes the place of the old one with its rights and,
        // where allowed, its owner.
        ::fchmod(fd_, Existing.st_mode & 07777);
        if (::fchown(fd_, Existing.st_uid, Existing.st_gid) != 0) {
            // Only the owner's rights matter to the user; keep going.
        }
    }
}

FileReplacement::~FileReplacement() {
    Discard();
}

void FileReplacement::Write(const char* Data, std::size_t Size) {
    while (Size > 0) {
        ssize_t Written = ::write(fd_, Data, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            Discard();
            throw EWriteError();
        }
        Data += Written;
        Size -= static_cast<std::size_t>(Written);
    }
}

void FileReplacement::Commit() {
    int Fd = fd_;
    fd_ = -1;
    if (::close(Fd) != 0) {
        Discard();
        throw EWriteError();
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        int Error = errno;
        Discard();
        throw EFCreateError(full_path_, SystemErrorText(Error));
    }
    temporary_.clear();
}

void FileReplacement::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
