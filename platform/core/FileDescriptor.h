#pragma once

#include <cerrno>
#include <utility>

#include <unistd.h>

// An open file descriptor, closed when it goes out of scope; -1 holds none.
// Where a close must be checked, release() the descriptor and close it;
// reset() keeps errno, so that an error path may close and then report.
class FileDescriptor {
public:
    explicit FileDescriptor(int Fd = -1) noexcept : fd_(Fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int Fd = -1) {
        if (fd_ >= 0) {
            const int Error = errno;
            ::close(fd_);
            errno = Error;
        }
        fd_ = Fd;
    }

private:
    int fd_;
};
