#pragma once

#include <cstddef>

// Writes Size bytes from Bytes through WriteSome, which writes what it can of
// the bytes that it is given, sets Wrote to how many, and returns Success or
// the system's error. Written counts the bytes written, also on a failure.
//
// A write may take fewer bytes than it was given (a pipe, a signal, a full
// quota): the rest goes in the next one. One that reports success but takes
// no byte at all would be asked again for ever: it is the failure NoProgress.
template <typename Error, typename WriteSomeFunction>
Error WriteWhole(const char* Bytes, std::size_t Size, std::size_t& Written, Error Success,
                 Error NoProgress, WriteSomeFunction WriteSome) {
    Written = 0;
    while (Written < Size) {
        std::size_t Wrote = 0;
        if (const Error Failed = WriteSome(Bytes + Written, Size - Written, Wrote);
            Failed != Success)
            return Failed;
        if (Wrote == 0)
            return NoProgress;
        Written += Wrote;
    }
    return Success;
}
