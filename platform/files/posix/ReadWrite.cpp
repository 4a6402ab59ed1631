#include "ReadWrite.h"

#include "WriteWhole.h"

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

int WriteAll(int Fd, const char* Bytes, std::size_t Size, std::size_t& Written) {
    return WriteWhole(Bytes, Size, Written, 0, EIO,
                      [Fd](const char* Some, std::size_t Count, std::size_t& Wrote) {
                          ssize_t Result;
                          do
                              Result = ::write(Fd, Some, Count);
                          while (Result < 0 && errno == EINTR);
                          if (Result < 0)
                              return errno;
                          Wrote = static_cast<std::size_t>(Result);
                          return 0;
                      });
}
