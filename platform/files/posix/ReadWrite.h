#pragma once

#include <cstddef>

// Whole reads on a descriptor, as the load needs them. A call that a signal
// interrupts (EINTR), or that moves fewer bytes than it was asked to, is asked
// again for the rest.

// Reads from Fd's offset into Bytes until Size bytes are read or the file
// ends; Got says how many were read, also after a failure. Returns 0, or the
// errno value of the read that failed.
int ReadAll(int Fd, char* Bytes, std::size_t Size, std::size_t& Got);
