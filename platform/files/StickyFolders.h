#pragma once

#include <sys/stat.h>

// The rules for entries in a shared sticky folder, such as /tmp: a folder with
// the sticky bit that users other than its owner may write to. Anyone may
// plant a link or a file there under the name that the user is about to
// write, so an entry is trusted only when the user or the folder's owner made
// it. These are the kernel's protected_symlinks, protected_hardlinks and
// protected_regular rules, applied whatever the machine's settings are.

bool IsSharedStickyFolder(const struct stat& Folder);

// A symbolic link in Folder may be followed: the folder is not a shared
// sticky one, or the link belongs to the user or to the folder's owner.
bool MayFollowLink(const struct stat& Link, const struct stat& Folder);

// An existing file in Folder may be written: the folder is not a shared
// sticky one, or the file has one link and belongs to the user or to the
// folder's owner. A second link may be a name of the user's own file that a
// neighbour planted.
bool MayWriteExisting(const struct stat& File, const struct stat& Folder);
