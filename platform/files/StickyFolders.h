#pragma once

#include <sys/stat.h>

// This program's rules for entries in a shared sticky folder, such as /tmp: a
// folder with the sticky bit that users other than its owner may write to
// (its group or everyone). Anyone may plant a link or a file there under the
// name that the user is about to write, so a link is followed, and a file
// written, only when the user or the folder's owner owns it, and a file only
// when it has no second name. The rules hold whatever the kernel's protected_*
// settings are, and go beyond them: the kernel's protected_hardlinks keeps a
// user from making a link to a file of someone else's, but lets anyone open a
// file with several names, such as one linked before the setting was on.

bool IsSharedStickyFolder(const struct stat& Folder);

// A symbolic link in Folder may be followed: the folder is not a shared
// sticky one, or the link belongs to the user or to the folder's owner.
bool MayFollowLink(const struct stat& Link, const struct stat& Folder);

// An existing file in Folder may be written: the folder is not a shared
// sticky one, or the file has one link and belongs to the user or to the
// folder's owner. A second link may be a name of the user's own file that a
// neighbour planted.
bool MayWriteExisting(const struct stat& File, const struct stat& Folder);
