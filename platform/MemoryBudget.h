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
// kernel's out-of-memory killer ending this or another program.
void CheckMemoryFor(std::size_t Bytes);

// Sets a ceiling of the program's own on the process's resident memory, or
// lifts it: a test runs out of memory under it without exhausting the machine.
void SetMemoryCeiling(std::optional<std::size_t> Bytes);
