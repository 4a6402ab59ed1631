#include "HiddenFiles.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Prefix = ".quellor-unsaved-";
constexpr std::string_view Letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t RandomLength = 12;
constexpr std::size_t MarkLength = 8;
constexpr std::size_t NameLength = Prefix.size() + RandomLength + 1 + MarkLength;

// The mark of a hidden name: a 32-bit FNV-1a hash of its random letters and
// the user's id, in hexadecimal.
std::string MarkOf(std::string_view Random) {
    std::uint32_t Hash = 2166136261u;
    const auto Mix = [&Hash](std::string_view Bytes) {
        for (const char Byte : Bytes) {
            Hash ^= static_cast<unsigned char>(Byte);
            Hash *= 16777619u;
        }
    };
    Mix("quellor unsaved drawing:");
    Mix(Random);
    Mix(":" + std::to_string(::geteuid()));
    char Mark[MarkLength + 1];
    std::snprintf(Mark, sizeof Mark, "%08x", Hash);
    return Mark;
}

} // namespace

std::string RandomHiddenName() {
    static std::random_device Device;
    std::string Random;
    for (std::size_t I = 0; I < RandomLength; ++I)
        Random += Letters[Device() % Letters.size()];
    return std::string(Prefix) + Random + "-" + MarkOf(Random);
}

bool IsHiddenName(std::string_view Name) {
    if (Name.size() != NameLength || Name.substr(0, Prefix.size()) != Prefix ||
        Name[Prefix.size() + RandomLength] != '-')
        return false;
    const std::string_view Random = Name.substr(Prefix.size(), RandomLength);
    return Random.find_first_not_of(Letters) == std::string_view::npos &&
           Name.substr(Prefix.size() + RandomLength + 1) == MarkOf(Random);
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
            S_ISREG(Status.st_mode) && Status.st_nlink == 1 && Status.st_uid == ::geteuid() &&
            Status.st_mtime < StaleBefore)
            ::unlinkat(Listing, Entry->d_name, 0);
    }
    ::closedir(Entries);
}
