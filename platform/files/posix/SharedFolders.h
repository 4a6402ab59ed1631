#pragma once

#include <sys/stat.h>

// This program's rules for entries in a folder that someone other than the
// user and root may write to: a team folder (group-writable, with or without
// the set-group-ID bit), a drop folder that a colleague owns, /tmp, a stick
// mounted for every user. Anyone who may write there may plant a link or a
// file under the name that the user is about to read or write, so such a
// folder is hostile ground. The rules hold whatever the kernel's protected_*
// settings are, and go beyond them: the kernel judges only links in sticky
// folders that everyone may write to, and lets anyone open a file with
// several names, such as one linked before the setting was on.

// Someone other than the user and root may write to Folder: its group or
// everyone may (the group bits of a folder with an ACL are the most that a
// named user or group gets), or another user owns it, who may give themself
// the right whenever they choose.
bool OthersMayWrite(const struct stat& Folder);

// A symbolic link in Folder may be followed: nobody else may write to the
// folder; or root made the link; or the user did, and nobody else can have
// put it under its name, as in a sticky folder of the user's or root's, in
// which only an entry's owner and the folder's may rename it. A link with a
// second name may have been linked there by anyone: it is not followed where
// others may write.
bool MayFollowLink(const struct stat& Link, const struct stat& Folder);

// The user may put a new file in Folder in place of File, by renaming over
// it: the user may write to and search the folder (FolderFd, an O_PATH
// descriptor), and in a sticky folder owns the file or the folder.
bool MayReplaceIn(int FolderFd, const struct stat& Folder, const struct stat& File);
