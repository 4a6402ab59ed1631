#include "MemoryBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t Unlimited = SIZE_MAX;

std::optional<std::size_t> Ceiling;
std::optional<int> RoomRequestsLeft;

// The text of a /proc file, read at once so that its figures agree.
std::string ProcText(const char* File) {
    std::ifstream In(File);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The figure of a "Key:   N kB" line of such a text, in bytes.
std::optional<std::size_t> KiBFigure(const std::string& Text, const std::string& Key) {
    std::istringstream Lines(Text);
    std::string Line;
    while (std::getline(Lines, Line))
        if (Line.rfind(Key, 0) == 0)
            return std::strtoull(Line.c_str() + Key.size(), nullptr, 10) * 1024;
    return std::nullopt;
}

std::size_t LessOrNothing(std::size_t Limit, std::size_t Used) {
    return Limit > Used ? Limit - Used : 0;
}

// The machine's available memory, less a sixteenth of it, at least 256 MiB,
// for the desktop and the programs that the user works in.
std::size_t MachineAvailable() {
    const std::string MemInfo = ProcText("/proc/meminfo");
    const auto Available = KiBFigure(MemInfo, "MemAvailable:");
    const auto Total = KiBFigure(MemInfo, "MemTotal:");
    if (!Available || !Total)
        return Unlimited;
    return LessOrNothing(*Available, std::max(*Total / 16, 256 * MiB));
}

// A cgroup memory file: a number of bytes, or "max" (version 2) or a number
// beyond any machine (version 1) for no limit.
std::size_t CgroupFigure(const std::string& File) {
    std::ifstream In(File);
    std::string Text;
    if (!(In >> Text) || Text == "max")
        return Unlimited;
    return std::strtoull(Text.c_str(), nullptr, 10);
}

// What the process's memory cgroup and each cgroup above it still allow,
// under cgroup version 2 ("0::/path") or version 1 ("4:memory:/path").
std::size_t CgroupAvailable() {
    std::ifstream In("/proc/self/cgroup");
    std::string Line;
    std::size_t Least = Unlimited;
    while (std::getline(In, Line)) {
        const std::size_t Colon = Line.find(':');
        const std::size_t Second = Line.find(':', Colon + 1);
        if (Colon == std::string::npos || Second == std::string::npos)
            continue;
        const std::string Controllers = "," + Line.substr(Colon + 1, Second - Colon - 1) + ",";
        const bool Unified = Controllers == ",,";
        if (!Unified && Controllers.find(",memory,") == std::string::npos)
            continue;
        const std::string Root = Unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        const char* MaxFile = Unified ? "/memory.max" : "/memory.limit_in_bytes";
        const char* UsedFile = Unified ? "/memory.current" : "/memory.usage_in_bytes";
        for (std::string Path = Line.substr(Second + 1); Path.size() > 1;
             Path.resize(Path.find_last_of('/'))) {
            const std::size_t Max = CgroupFigure(Root + Path + MaxFile);
            if (Max != Unlimited)
                Least = std::min(Least, LessOrNothing(Max, CgroupFigure(Root + Path + UsedFile)));
        }
    }
    return Least;
}

// What the address-space limit leaves.
std::size_t AddressSpaceAvailable() {
    rlimit Limit{};
    if (::getrlimit(RLIMIT_AS, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY)
        return Unlimited;
    const auto Size = KiBFigure(ProcText("/proc/self/status"), "VmSize:");
    return LessOrNothing(static_cast<std::size_t>(Limit.rlim_cur), Size.value_or(0));
}

std::size_t CeilingAvailable() {
    if (!Ceiling)
        return Unlimited;
    return LessOrNothing(*Ceiling, KiBFigure(ProcText("/proc/self/status"), "VmRSS:").value_or(0));
}

} // namespace

std::size_t AvailableMemory() {
    return std::min(
        {MachineAvailable(), CgroupAvailable(), AddressSpaceAvailable(), CeilingAvailable()});
}

void CheckMemoryFor(std::size_t Bytes) {
    if (Bytes < MiB && !Ceiling)
        return;
    if (Bytes > AvailableMemory())
        throw std::bad_alloc();
}

void SetMemoryCeiling(std::optional<std::size_t> Bytes) {
    Ceiling = Bytes;
}

void CheckRoomRequest() {
    if (!RoomRequestsLeft)
        return;
    if (*RoomRequestsLeft == 0)
        throw std::bad_alloc();
    --*RoomRequestsLeft;
}

void FailRoomRequestsAfter(std::optional<int> Count) {
    RoomRequestsLeft = Count;
}
