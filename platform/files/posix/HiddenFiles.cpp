/*
 * Ties the hidden-name functions to the effective user's id, and clears a folder of that user's
 * old hidden files by the same id.
 */
#include "HiddenFiles.h"

#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string UserId() {
    return std::to_string(::geteuid());
}

} // namespace

std::string RandomHiddenName() {
    return RandomHiddenName(UserId());
}

bool IsHiddenName(std::string_view Name) {
    return IsHiddenName(Name, UserId());
}

void RemoveStaleHiddenFiles(int Folder) {
    // Opening "." anew gives a descriptor that can be listed even where Folder is an O_PATH one,
    // and leaves Folder itself open for the caller.
    const int Listing = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Listing < 0)
        return;
    // On success the stream owns Listing, and closedir closes both; only a failed fdopendir leaves
    // it to be closed here.
    DIR* Entries = ::fdopendir(Listing);
    if (!Entries) {
        ::close(Listing);
        return;
    }
    const std::time_t StaleBefore = std::time(nullptr) - StaleMinutes * 60;
    const std::string User = UserId();
    while (const dirent* Entry = ::readdir(Entries)) {
        struct stat Status = {};
        if (IsHiddenName(Entry->d_name, User) &&
            ::fstatat(Listing, Entry->d_name, &Status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(Status.st_mode) && Status.st_nlink == 1 && Status.st_uid == ::geteuid() &&
            Status.st_mtime < StaleBefore)
            ::unlinkat(Listing, Entry->d_name, 0);
    }
    ::closedir(Entries);
}
