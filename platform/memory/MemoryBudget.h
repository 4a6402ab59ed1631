#pragma once

#include <cstddef>

// Raises std::bad_alloc when Bytes more than the process holds now would go
// beyond what it may still take: the least of the memory that the machine has
// available less a sixteenth of all its memory, at least 256 MiB, which keeps
// the desktop usable, and what the limits that the process runs under leave.
// A store asks before it grows, so that a document too large for the memory
// ends in "Out of memory" rather than in the system ending this or another
// program for want of memory. Requests below a megabyte are let through
// unread. Each system's MemoryBudget.cpp says which figures it reads.
void CheckMemoryFor(std::size_t Bytes);
