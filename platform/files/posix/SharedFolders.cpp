/*
 * Judges a folder by owner and mode bits from stat, and builds the link rule on that; only the
 * replace check also asks the kernel.
 */
#include "SharedFolders.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

bool MadeByUserOrRoot(const struct stat& Entry) {
    return Entry.st_uid == ::geteuid() || Entry.st_uid == 0;
}

} // namespace

bool OthersMayWrite(const struct stat& Folder) {
    return !MadeByUserOrRoot(Folder) || (Folder.st_mode & (S_IWGRP | S_IWOTH));
}

bool MayFollowLink(const struct stat& Link, const struct stat& Folder) {
    if (!OthersMayWrite(Folder))
        return true;
    if (Link.st_nlink != 1)
        return false;
    const bool OnlyTheyRename = (Folder.st_mode & S_ISVTX) && MadeByUserOrRoot(Folder);
    // In root's /tmp (mode 1777) the user's own link passes; in a 0775 folder only root's does.
    return Link.st_uid == 0 || (Link.st_uid == ::geteuid() && OnlyTheyRename);
}

bool MayReplaceIn(int FolderFd, const struct stat& Folder, const struct stat& File) {
    // Without AT_EACCESS the real IDs would be tested, not the effective one compared below.
    if (::faccessat(FolderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t User = ::geteuid();
    return !(Folder.st_mode & S_ISVTX) || User == 0 || File.st_uid == User || Folder.st_uid == User;
}
