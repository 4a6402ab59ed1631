#pragma once

#include <sys/stat.h>

// Makes a new file the same file to the user as the Old one, in everything
// but its content and times: `ls -l`, `getfacl` and `getfattr -d` show the
// same group, rights, ACL and extended attributes for both. Old is an O_PATH
// descriptor of the old file and OldStatus its status; New is open for
// writing. Every extended attribute that the user can list is copied (the ACL
// is one, system.posix_acl_access), and those the new file got that the old
// one lacks, such as an ACL inherited from the folder, are removed.
//
// Returns false when one of them cannot be taken: a group that the user is
// not in, an attribute that only a privileged user may set, a file system
// that cannot hold them. The new file is then only partly like the old one.
bool TakeAttributes(int Old, const struct stat& OldStatus, int New);
