#pragma once

#include <cstddef>

// Whole reads and writes on a descriptor, as the load and the save need them.
// A call that a signal interrupts (EINTR), or that moves fewer bytes than it
// was asked to, is asked again for the rest.

// Reads from Fd's offset into Bytes until Size bytes are read or the file
// ends; Got says how many were read, also after a failure. Returns 0, or the
// errno value of the read that failed.
int ReadAll(int Fd, char* Bytes, std::size_t Size, std::size_t& Got);

// Writes Bytes[0, Size) at Fd's offset; Written says how many were written,
// also after a failure. Returns 0, or the errno value of the write that
// failed (EIO for one that wrote nothing and said nothing).
int WriteAll(int Fd, const char* Bytes, std::size_t Size, std::size_t& Written);
