#include "HiddenFiles.h"

#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Prefix = ".quellor-";
constexpr std::string_view Letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t RandomLength = 6;

} // namespace

std::string RandomHiddenName() {
    static std::random_device Device;
    std::string Name(Prefix);
    for (std::size_t I = 0; I < RandomLength; ++I)
        Name += Letters[Device() % Letters.size()];
    return Name;
}

bool IsHiddenName(std::string_view Name) {
    return Name.size() == Prefix.size() + RandomLength && Name.substr(0, Prefix.size()) == Prefix &&
           Name.find_first_not_of(Letters, Prefix.size()) == std::string_view::npos;
}

void RemoveStaleHiddenFiles(int Folder) {
    const int Listing = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Listing < 0)
        return;
    DIR* Entries = ::fdopendir(Listing);
    if (!Entries) {
        ::close(Listing);
        return;
    }
    const std::time_t StaleBefore = std::time(nullptr) - StaleMinutes * 60;
    while (const dirent* Entry = ::readdir(Entries)) {
        struct stat Status = {};
        if (IsHiddenName(Entry->d_name) &&
            ::fstatat(Listing, Entry->d_name, &Status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(Status.st_mode) && Status.st_uid == ::geteuid() &&
            Status.st_mtime < StaleBefore)
            ::unlinkat(Listing, Entry->d_name, 0);
    }
    ::closedir(Entries);
}
