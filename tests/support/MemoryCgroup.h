#pragma once

#include <cstddef>
#include <string>

// A memory cgroup made for a test, below the test process's own memory
// cgroup (version 1, or version 2 where the memory controller is enabled for
// the cgroups below), with a limit on the memory of the processes in it.
// Removed when it goes; a process that entered it must have ended by then.
class MemoryCgroup {
public:
    explicit MemoryCgroup(std::size_t Limit);
    MemoryCgroup(const MemoryCgroup&) = delete;
    MemoryCgroup& operator=(const MemoryCgroup&) = delete;
    ~MemoryCgroup();

    // Why the cgroup could not be made (not root, no writable memory
    // hierarchy), or "" when it stands.
    const std::string& Unavailable() const { return unavailable_; }

    // Moves the calling process into the cgroup: from then on the memory that
    // it takes counts against the limit. Returns why it cannot, or "".
    std::string Enter() const;

    // The cgroup's memory usage in bytes, page cache included.
    std::size_t Usage() const;

private:
    std::string folder_;
    std::string usage_file_;
    std::string unavailable_;
};
