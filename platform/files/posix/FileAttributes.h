#pragma once

#include <string>

#include <sys/stat.h>

// Makes a new file the same file to the user as the Old one, in everything
// but its content and times: `ls -l`, `getfacl`, `getfattr -d` and `lsattr`
// show the same group, rights, ACL, extended attributes and inode flags for
// both. Old is an O_PATH descriptor of the old file and OldStatus its status;
// New is open for writing and still empty. Every extended attribute that the
// user can list is copied (the ACL is one, system.posix_acl_access), and those
// the new file got that the old one lacks, such as an ACL inherited from the
// folder, are removed. Of the inode flags (chattr), the new file gets exactly
// the old file's flags that an owner may set (no-atime, synchronous, no-dump,
// no copy-on-write and the like), whatever it inherited from the folder;
// immutable and append-only are never set.
//
// Returns 0, or the errno value of the first step that failed; the new file is
// then only partly like the old one. EPERM, EACCES or EOPNOTSUPP say that the
// new file cannot be the same file to this user: a group that the user is not
// in, an attribute or flag that only a privileged user may set, an old file
// that the user may not read. Any other value (ENOSPC, EDQUOT, EIO and the
// like) is a failure of the file system.
int TakeAttributes(int Old, const struct stat& OldStatus, int New);

// Whether an error of TakeAttributes says that the new file cannot be the same
// file to the user, rather than that the file system failed.
bool CannotBeTheSameFile(int Error);

// The value of the extended attribute Name of the file behind Fd (O_PATH will
// do), into Value; 0 or the errno value (ENODATA when the file has no such
// attribute). A file system without extended attributes gives an empty value.
int ReadAttribute(int Fd, const char* Name, std::string& Value);
