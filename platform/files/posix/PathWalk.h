#pragma once

#include "FileDescriptor.h"

#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

// Where a file name leads: the folder that holds its last entry, open by
// descriptor, and the entry itself. Work done relative to Folder cannot be
// redirected by a link that someone swaps in the path afterwards.
struct PathEnd {
    FileDescriptor Folder; // O_PATH descriptor of the folder holding the entry
    struct stat FolderStatus = {};
    std::string Name;        // the entry's name in Folder, one component
    FileDescriptor Entry;    // O_PATH descriptor of the entry; none when the name is free
    struct stat Status = {}; // the entry's status, when there is one (never a link)
};

// A folder that a name led to: the name's text up to it, and its identity.
struct FolderOnTheWay {
    std::string Text;
    dev_t Device;
    ino_t Inode;
};

// What a name is walked for. The load follows a link at the end of the name
// as one in the folder part; the save's drawing name is never a link on a
// file system whose owners come from the mount (MountTrust.h).
enum class WalkFor { Reading, Saving };

// Walks FileName one component at a time, each opened with O_PATH|O_NOFOLLOW
// relative to the folder before it, the way the kernel resolves a name but
// judging every symbolic link before following it: a link in the folder part
// and at the end is followed only when the folder that holds it lets it be
// (MayFollowLink), and then relative to that folder, as the kernel would. A
// link on a file system whose owners and modes may come from its mount
// (OwnersMayComeFromTheMount) is followed only where its target leads to a
// folder or an entry on the same mount as the link; what the target passes
// on the way is judged as any name is, so that an absolute link into the same
// mount, or one that passes the folder holding it, keeps working.
// Walked for Saving, a link there at the end of the name is not followed at
// all. A relative FileName starts at the current folder; "." and ".." are
// walked as the kernel walks them. The entry that the name ends in is never a
// link: a dangling link leads to the free name that it points to.
//
// Returns 0, or the errno value that opening FileName would give: ENOENT for
// an empty name or a missing folder, EACCES for a link that may not be
// followed or a folder that may not be searched, ELOOP after 40 links,
// ENOTDIR, EISDIR for a free name followed by a slash; or one of the walk's
// own refusals below, which no errno value names.
//
// Where Folders is given, it receives each folder that the walk stood in
// after a component of FileName itself (not of a link's target), under the
// text of FileName up to that component's end: "/srv/jobs/O1" gives "" (the
// root), "/srv" and "/srv/jobs", each with the folder that it led to then.
int WalkPath(const std::string& FileName, PathEnd& End, WalkFor For,
             std::vector<FolderOnTheWay>* Folders = nullptr);

// A link on a file system whose owners come from the mount leads off it.
constexpr int LeavesItsMount = -1;
// Walked for Saving, the name ends in a link on such a file system.
constexpr int EndsInAMountsLink = -2;

// A result of WalkPath as an error: the system's for an errno value, the
// program's own for the walk's refusals.
std::error_code WalkError(int Error);
