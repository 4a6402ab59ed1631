/*
 * Makes a cgroup below the process's own, sets its memory limit and removes it at the end. The
 * constructor finds the hierarchy in /proc/self/cgroup, creates the folder and then writes the
 * limit; the first step that fails leaves its reason in unavailable_. Enter and Usage rely on the
 * folder and file name set on the way, so they are for a cgroup whose Unavailable() is empty.
 */
#include "MemoryCgroup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Writes Text to a cgroup file; returns the system's reason when it cannot.
std::string WriteTo(const fs::path& File, const std::string& Text) {
    std::ofstream Out(File);
    Out << Text << std::flush;
    // The flush above makes the write happen now, so that a refusal by the kernel already shows in
    // the stream's state.
    return Out ? "" : File.string() + ": " + std::strerror(errno);
}

std::string FirstWord(const fs::path& File) {
    std::ifstream In(File);
    std::string Word;
    In >> Word;
    return Word;
}

} // namespace

MemoryCgroup::MemoryCgroup(std::size_t Limit) {
    if (::geteuid() != 0) {
        unavailable_ = "making a cgroup needs root";
        return;
    }
    // The process's own memory cgroup: "4:memory:/path" (version 1) or
    // "0::/path" (version 2, mounted at /sys/fs/cgroup).
    std::ifstream Own("/proc/self/cgroup");
    fs::path Parent;
    bool Unified = false;
    for (std::string Line; std::getline(Own, Line);) {
        const std::size_t Colon = Line.find(':');
        const std::size_t Second = Line.find(':', Colon + 1);
        // Commas at both ends let a whole name be matched in a list: "4:cpu,memory:/a" gives
        // ",cpu,memory,", and "0::/a" gives ",,".
        const std::string Controllers = "," + Line.substr(Colon + 1, Second - Colon - 1) + ",";
        if (Controllers.find(",memory,") != std::string::npos) {
            Parent = "/sys/fs/cgroup/memory" + Line.substr(Second + 1);
            Unified = false;
            break;
        }
        // No break here: a version 1 memory line further down still takes precedence.
        if (Controllers == ",," && fs::exists("/sys/fs/cgroup/cgroup.controllers")) {
            Parent = "/sys/fs/cgroup" + Line.substr(Second + 1);
            Unified = true;
        }
    }
    if (Parent.empty()) {
        unavailable_ = "no memory cgroup hierarchy";
        return;
    }
    // The count keeps the names apart when one process makes several.
    static int Made = 0;
    const fs::path Folder =
        Parent / ("quellor-test-" + std::to_string(::getpid()) + "-" + std::to_string(++Made));
    std::error_code Error;
    if (!fs::create_directory(Folder, Error)) {
        unavailable_ = "cannot make " + Folder.string() + ": " + Error.message();
        return;
    }
    // Set before the steps that may still fail, so that the destructor removes the folder after
    // those too.
    folder_ = Folder.string();
    const char* LimitFile = Unified ? "memory.max" : "memory.limit_in_bytes";
    usage_file_ = Unified ? "memory.current" : "memory.usage_in_bytes";
    if (Unified && !fs::exists(Folder / LimitFile))
        (void)WriteTo(Parent / "cgroup.subtree_control", "+memory");
    // Looked for again, as the write above may have made the file appear.
    if (Unified && !fs::exists(Folder / LimitFile)) {
        unavailable_ = "the memory controller is not enabled below " + Parent.string();
        return;
    }
    unavailable_ = WriteTo(Folder / LimitFile, std::to_string(Limit));
}

MemoryCgroup::~MemoryCgroup() {
    if (!folder_.empty())
        ::rmdir(folder_.c_str());
}

std::string MemoryCgroup::Enter() const {
    return WriteTo(fs::path(folder_) / "cgroup.procs", std::to_string(::getpid()));
}

std::size_t MemoryCgroup::Usage() const {
    return std::strtoull(FirstWord(fs::path(folder_) / usage_file_).c_str(), nullptr, 10);
}
