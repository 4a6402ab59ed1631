#pragma once

#include <cstddef>
#include <optional>

// How much more memory the process may take before the machine, or a limit
// set on it, runs out: the least of the memory that the machine has
// available less a margin that keeps the desktop usable, what the process's
// cgroups still allow, and what its address-space limit (RLIMIT_AS) leaves.
// Read afresh at each call, from /proc and /sys/fs/cgroup.
std::size_t AvailableMemory();

// Raises std::bad_alloc when Bytes more than the process holds now would go
// beyond AvailableMemory(): a store asks before it grows, so that a document
// too large for the machine ends in "Out of memory" rather than in the
// kernel's out-of-memory killer ending this or another program. Requests
// below a megabyte are let through unread, but under a ceiling.
void CheckMemoryFor(std::size_t Bytes);

// Sets a ceiling of the program's own on the process's resident memory, or
// lifts it: a test runs out of memory under it without exhausting the
// machine.
void SetMemoryCeiling(std::optional<std::size_t> Bytes);

// A store asks this before it makes room, whether or not it must grow for
// it. Raises std::bad_alloc where a test has said so.
void CheckRoomRequest();

// For the tests of what a failed allocation leaves behind: the next Count
// requests for room succeed and every one after fails, until std::nullopt
// lifts it.
void FailRoomRequestsAfter(std::optional<int> Count);
