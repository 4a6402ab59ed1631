#include "BudgetFigures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <sstream>
#include <string>

// The memory budget's figures on Linux: the machine's MemAvailable and
// MemTotal, and what the limits of the process's memory cgroups leave, where
// a cgroup's page cache that the kernel can reclaim (its inactive file pages)
// counts as free. An address-space limit (RLIMIT_AS) needs no reading: the
// kernel refuses the mapping itself.
namespace {

using Budget::Unlimited;

// The text of a /proc or /sys file, read at once so that its figures agree.
std::string FileText(const std::string& File) {
    std::ifstream In(File);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The number after Key on the line of Text that starts with Key, as in
// "MemAvailable:   N kB" or "inactive_file N".
std::optional<std::size_t> Figure(const std::string& Text, const std::string& Key) {
    std::istringstream Lines(Text);
    std::string Line;
    while (std::getline(Lines, Line))
        if (Line.rfind(Key, 0) == 0)
            return std::strtoull(Line.c_str() + Key.size(), nullptr, 10);
    return std::nullopt;
}

std::size_t LessOrNothing(std::size_t Limit, std::size_t Used) {
    return Limit > Used ? Limit - Used : 0;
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

// The memory files of a cgroup hierarchy: version 2 ("0::/path") or the
// memory controller's of version 1 ("4:memory:/path"). A cgroup's usage
// counts its page cache; the file pages on the inactive list are the first
// that the kernel reclaims when the limit is reached, so what is in use is the
// usage less those, the working set as container runtimes count it.
struct CgroupFiles {
    const char* Root;
    const char* Limit;
    const char* Usage;
    const char* InactiveFile; // its key in memory.stat, for the cgroup and those below
};
constexpr CgroupFiles Version2{"/sys/fs/cgroup", "/memory.max", "/memory.current",
                               "inactive_file "};
constexpr CgroupFiles Version1{"/sys/fs/cgroup/memory", "/memory.limit_in_bytes",
                               "/memory.usage_in_bytes", "total_inactive_file "};

// What the process's memory cgroup and each cgroup above it still allow.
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
        const CgroupFiles& Files = Unified ? Version2 : Version1;
        for (std::string Path = Line.substr(Second + 1); Path.size() > 1;
             Path.resize(Path.find_last_of('/'))) {
            const std::string Folder = Files.Root + Path;
            const std::size_t Limit = CgroupFigure(Folder + Files.Limit);
            if (Limit == Unlimited)
                continue;
            const std::size_t Usage = CgroupFigure(Folder + Files.Usage);
            const std::size_t Inactive =
                Figure(FileText(Folder + "/memory.stat"), Files.InactiveFile).value_or(0);
            Least = std::min(Least, LessOrNothing(Limit, LessOrNothing(Usage, Inactive)));
        }
    }
    return Least;
}

} // namespace

std::optional<Budget::MachineMemory> Budget::Machine() {
    const std::string MemInfo = FileText("/proc/meminfo");
    const auto Available = Figure(MemInfo, "MemAvailable:");
    const auto Total = Figure(MemInfo, "MemTotal:");
    if (!Available || !Total)
        return std::nullopt;
    return MachineMemory{std::uint64_t{*Available} * 1024, std::uint64_t{*Total} * 1024};
}

std::size_t Budget::LimitsLeave() {
    return CgroupAvailable();
}
