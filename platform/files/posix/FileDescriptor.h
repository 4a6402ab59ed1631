#pragma once

#include <cerrno>
#include <string>
#include <utility>

#include <unistd.h>

// An open file descriptor, closed when it goes out of scope; -1 holds none.
// Where a close must be checked, release() the descriptor and close it;
// reset() keeps errno, so that an error path may close and then report.
class FileDescriptor {
public:
    explicit FileDescriptor(int Fd = -1) noexcept : fd_(Fd) {}
    FileDescriptor(FileDescriptor&& Other) noexcept : fd_(Other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& Other) noexcept {
        if (this != &Other)
            reset(Other.release());
        return *this;
    }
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

// The name under which the kernel opens the file behind a descriptor, also an
// O_PATH one: the very file, whatever its names lead to by now.
inline std::string DescriptorPath(int Fd) {
    return "/proc/self/fd/" + std::to_string(Fd);
}
