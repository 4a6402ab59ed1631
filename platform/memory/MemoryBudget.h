#pragma once

#include <cstddef>

// Raises std::bad_alloc when Bytes more than the process holds now would go
// beyond what it may still take: the least of the memory that the machine has
// available (MemAvailable) less a sixteenth of all its memory, at least 256
// MiB, which keeps the desktop usable, and what the limits of the process's
// memory cgroups leave, where a cgroup's page cache that the kernel can
// reclaim (its inactive file pages) counts as free. A store asks before it
// grows, so that a document too large for the memory ends in "Out of memory"
// rather than in the kernel's out-of-memory killer ending this or another
// program. Requests below a megabyte are let through unread. An address-space
// limit (RLIMIT_AS) needs no reading: the kernel refuses the mapping itself.
//
// On Windows the machine's figure is GlobalMemoryStatusEx's available
// physical memory, less the same share, and at most the commit that the
// system can still back; the limits are those of the job object that the
// process runs in, where one sets a memory limit, less the process's commit.
void CheckMemoryFor(std::size_t Bytes);
