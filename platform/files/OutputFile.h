#pragma once

#include "FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

struct stat;

// A file being saved under a name.
//
// The name is walked one component at a time (PathWalk.h), each symbolic link
// judged before it is followed, in the folder part as at the end; all that
// follows happens relative to the folder that holds the last entry, so that a
// link swapped in the path during the save cannot redirect it. What the name
// leads to decides how the file is saved:
//
// - Nothing: the bytes go to an unnamed file (O_TMPFILE) in the folder, which
//   is linked straight to the name once every byte is written. It is made
//   with the rights that the caller gives, less the umask, so that a drawing
//   is no more public than the program it was made from. A failed or killed
//   save leaves nothing.
// - The user's own regular file with one link, which the user may write and
//   whose group, rights, ACL, extended attributes and inode flags a new file
//   can take (FileAttributes.h): replaced. The bytes go to an unnamed file
//   that has taken the old file's attributes before its first byte; once
//   every byte is written it is linked to a hidden name (HiddenFiles.h),
//   closed, and renamed over the old file. A failed save leaves the old file
//   and nothing else. A save killed between the link and the rename leaves
//   the old file and the complete new one under its hidden name; the next
//   save in that folder removes such a file of the user's once it is
//   StaleMinutes old. When an attribute cannot be copied for a failure of the
//   file system (ENOSPC, EDQUOT, EIO), the save fails with the system's reason
//   and the old file stays as it was; only an attribute or flag that this
//   user cannot give the new file (EPERM, EACCES, EOPNOTSUPP) makes the save
//   write in place.
// - Any other regular file (one with several links, another user's, an own file
//   whose group the user is not in, whose attributes this user cannot give a
//   new file or which the user may not read, a file in a folder that the user
//   may not write to): written in place, so that it keeps its owner, links and
//   attributes. It is opened without truncating it and locked (an open file
//   description lock, F_WRLCK over the whole file) until it is closed; a file
//   on which another program holds a lock of that kind or a POSIX record lock
//   is refused at once: "The file is locked by another program". Then the new
//   content's size is reserved (fallocate, FALLOC_FL_KEEP_SIZE); a disk
//   without that much room, a quota or a file size limit below it refuses the
//   save before a byte changes, and what a reservation that failed half way
//   took beyond the file's end is given back. The bytes are written from the
//   start and the file is cut to their length at the end. A file system that
//   cannot reserve is written all the same, and a copy-on-write one (btrfs)
//   may still run out of room while overwriting what was reserved. A save
//   that fails or is killed while it writes leaves the file partly new, with
//   the rest of the old content after it. The lock is advisory: a program
//   that writes the file without locking it, or that holds a lock of the
//   flock kind, is not stopped.
// - No regular file (a folder, FIFO, socket or device, or a file of /proc,
//   /sys and the like, which is regular in name only): refused with "Not a
//   regular file", without being opened.
//
// In a shared sticky folder such as /tmp (StickyFolders.h), a link that
// neither the user nor the folder's owner made is not followed, and a file
// that neither owns, or one with more than one link, is not written:
// "Permission denied".
//
// When the unnamed file cannot be made for lack of room or inodes (ENOSPC,
// EDQUOT), the save fails with the system's reason and an old file stays as
// it was. Only a file system that has no unnamed files gets a hidden file
// instead, made with O_EXCL, written, and renamed to the name at the end; a
// save killed before the rename leaves it for a later save to remove, as
// above.
//
// The file behind a descriptor is named through /proc/self/fd, to link the
// unnamed file, to open a judged file for writing and to read its attributes
// and flags: without /proc, the save fails.
class OutputFile {
public:
    // Size is the number of bytes that will be written, reserved before a
    // file written in place changes; a new file is made with Rights (of
    // 0666) less the umask. Raises EFCreateError with the system's reason
    // when the file cannot be created, opened for writing or given the room.
    OutputFile(const std::string& FileName, std::uint64_t Size, mode_t Rights = 0666);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file that was not committed is given up: a new file vanishes, a file
    // written in place is closed as it stands.
    ~OutputFile();

    // Raises EWriteError when the bytes cannot all be written.
    void Write(const char* Data, std::size_t Size);

    // Cuts a file written in place to the bytes written, closes the file and
    // gives a new file the name. Raises EWriteError when the cut fails or the
    // close reports a failed write, and EFCreateError when the new file
    // cannot take the name.
    void Commit();

private:
    enum class Way {
        LinkToName,     // a new unnamed file, linked to the free name
        RenameOverName, // a new file, given a hidden name and renamed to the name
        InPlace,        // the existing file itself
    };

    void OpenNew(mode_t Rights);
    bool OpenReplacement(int Old, const struct stat& OldStatus);
    void OpenInPlace(int Old, std::uint64_t Size);
    int OpenHidden(mode_t Mode);
    int LinkUnnamed(const std::string& Name);
    int LinkHidden();
    void GiveUp() noexcept;
    [[noreturn]] void Fail(int Error);

    std::string full_path_; // the name made absolute, for messages
    FileDescriptor folder_; // O_PATH descriptor of the folder that holds name_
    std::string name_;      // the entry in folder_ that is saved
    FileDescriptor file_;
    Way way_ = Way::InPlace;
    bool locked_ = false;       // a file written in place, once this save holds its lock
    std::uint64_t written_ = 0; // bytes written so far, the length of a file written in place
    std::string own_name_;      // a name in folder_ that the new file has until it is committed
};
