#pragma once

#include "FileRights.h"

#include <sys/stat.h>

// How Linux judges and gives the rights of FileRights.h.

// The rights of the file behind Fd (O_PATH will do), whose status is Status:
// 0, or the errno value of a failed read of its ACL.
int ReadRights(int Fd, const struct stat& Status, FileRights& Rights);

// Whether everyone who may read File may also read Program, judged as the
// kernel judges an access: the owner's entry, then a named user's, then the
// group entries (the owning group's and named groups') that the reader is in,
// then everyone else's; the mask caps all but the owner's and everyone
// else's, and an ACL whose mask is empty is not consulted at all (the
// permission bits alone decide). A file's owner counts as a reader, as the
// owner may always give itself the right. Where a reader's groups are unknown
// (a user or group without an entry in the user database), the answer is no
// unless every group entry of Program would let that reader read. A document
// made from no file (Program.Owner is NoOwner) hides nothing: true.
bool ReadersWithin(const FileRights& File, const FileRights& Program);

// Gives New, a new and still empty file of the user's, the read and write
// rights that Program gives, less the umask, so that nobody may read New who
// may not read Program: the program's group where the user may give it (a
// group the user is in), else a named entry of its ACL with the program's
// rights for that group, and for the file's own group no more than every
// group of the program and everyone else may have; and the entries of the
// program's ACL, so that an entry that shuts someone out stays, under a mask
// that keeps them in force. On a file system without ACLs, where nobody can
// be named, the file's group and everyone else get no more than any named
// entry would give them. Whatever the new file took from its folder (a
// default ACL, the folder's group) gives way. Returns 0 or the errno value.
// On a file system that shows every file as another user's (a FAT or exFAT
// stick mounted for every user), whose rights no user may change, nothing is
// done.
int GiveRightsOf(const FileRights& Program, int New);
