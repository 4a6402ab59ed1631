#include "StickyFolders.h"

#include <unistd.h>

namespace {

bool MadeByUserOrOwner(const struct stat& Entry, const struct stat& Folder) {
    return Entry.st_uid == ::geteuid() || Entry.st_uid == Folder.st_uid;
}

} // namespace

bool IsSharedStickyFolder(const struct stat& Folder) {
    return (Folder.st_mode & S_ISVTX) && (Folder.st_mode & (S_IWGRP | S_IWOTH));
}

bool MayFollowLink(const struct stat& Link, const struct stat& Folder) {
    return !IsSharedStickyFolder(Folder) || MadeByUserOrOwner(Link, Folder);
}

bool MayWriteExisting(const struct stat& File, const struct stat& Folder) {
    return !IsSharedStickyFolder(Folder) || (File.st_nlink == 1 && MadeByUserOrOwner(File, Folder));
}
