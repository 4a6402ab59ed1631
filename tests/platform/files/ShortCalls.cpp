// A library to preload into a program (LD_PRELOAD) so that each of its read()
// and write() calls moves at most seven bytes, as the kernel may let a call
// move fewer bytes than it was asked to: a pipe, a signal during a long
// write, a file system that answers in pieces. The bytes that a call does
// move are real; the caller must ask again for the rest.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t Most = 7;

template <class Function> Function Next(const char* Name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, Name));
}

} // namespace

extern "C" ssize_t read(int Fd, void* Buffer, std::size_t Count) {
    static const auto Real = Next<ssize_t (*)(int, void*, std::size_t)>("read");
    return Real(Fd, Buffer, std::min(Count, Most));
}

extern "C" ssize_t write(int Fd, const void* Buffer, std::size_t Count) {
    static const auto Real = Next<ssize_t (*)(int, const void*, std::size_t)>("write");
    return Real(Fd, Buffer, std::min(Count, Most));
}
