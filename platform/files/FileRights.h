#pragma once

#include <string>

// Who may read and write a file, in the form that its system keeps it. The
// load gives a program's (Files.h), and the save makes the drawing of it
// never more readable than the program (OutputFile.h). How each system judges
// and gives them is its own (posix/Rights.h, win32/FileSecurity.h).

#ifdef _WIN32

// Who may read and write a file on Windows: its owner and its access control
// list, as a self-relative security descriptor (owner and DACL) in bytes;
// empty for a document made from no file. A new drawing made from a program
// whose DACL was set by hand (protected from inheritance) gets that DACL;
// otherwise it takes what its folder gives new files, as every program's new
// file does there. A drawing that replaces an old one takes the old one's.
struct FileRights {
    std::string Security;
};

#else

#include <sys/types.h>

// Who may read and write a file on Linux: its owner, its group, its
// permission bits and its access ACL. A drawing is made from a program: the
// program's rights say who may read what the drawing shows.
struct FileRights {
    static constexpr uid_t NoOwner = static_cast<uid_t>(-1);
    static constexpr gid_t NoGroup = static_cast<gid_t>(-1);

    uid_t Owner = NoOwner; // none for a document made from no file
    gid_t Group = NoGroup; // none: a new file keeps the group that its folder gives
    mode_t Mode = 0666;    // permission bits; with an ACL, its group bits are the ACL's mask
    std::string Acl;       // system.posix_acl_access as the kernel stores it; empty for none
};

#endif
