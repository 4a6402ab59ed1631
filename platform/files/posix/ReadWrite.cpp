#include "ReadWrite.h"

#include <cerrno>

#include <unistd.h>

int ReadAll(int Fd, char* Bytes, std::size_t Size, std::size_t& Got) {
    Got = 0;
    while (Got < Size) {
        const ssize_t Read = ::read(Fd, Bytes + Got, Size - Got);
        if (Read < 0 && errno == EINTR)
            continue;
        if (Read < 0)
            return errno;
        if (Read == 0)
            break;
        Got += static_cast<std::size_t>(Read);
    }
    return 0;
}
