#pragma once

#include "FileDescriptor.h"

#include <cstddef>
#include <string>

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
//   is linked straight to the name once every byte is written. A failed or
//   killed save leaves nothing.
// - The user's own regular file with one link, which the user may write and
//   whose group, rights, ACL and extended attributes a new file can take
//   (FileAttributes.h): replaced. The bytes go to an unnamed file that has
//   taken the old file's attributes before its first byte; once every byte is
//   written it is linked to a hidden name (HiddenFiles.h), closed, and renamed
//   over the old file. A failed save leaves the old file and nothing else. A
//   save killed between the link and the rename leaves the old file and the
//   complete new one under its hidden name; the next save in that folder
//   removes such a file of the user's once it is StaleMinutes old.
// - Any other regular file (one with several links, another user's, an own
//   file whose group the user is not in or whose attributes cannot all be
//   copied, a file in a folder that the user may not write to): written in
//   place, truncated and written again, so that it keeps its owner, links and
//   attributes. A failed or killed save leaves it partly written.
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
// unnamed file, to open a judged file for writing and to read its attributes:
// without /proc, the save fails.
class OutputFile {
public:
    // Raises EFCreateError with the system's reason when the file cannot be
    // created or opened for writing.
    explicit OutputFile(const std::string& FileName);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file that was not committed is given up: a new file vanishes, a file
    // written in place is closed as it stands.
    ~OutputFile();

    // Raises EWriteError when the bytes cannot all be written.
    void Write(const char* Data, std::size_t Size);

    // Closes the file and gives a new file the name. Raises EWriteError when
    // the close reports a failed write, and EFCreateError when the new file
    // cannot take the name.
    void Commit();

private:
    enum class Way {
        LinkToName,     // a new unnamed file, linked to the free name
        RenameOverName, // a new file, given a hidden name and renamed to the name
        InPlace,        // the existing file itself
    };

    void OpenNew();
    bool OpenReplacement(int Old, const struct stat& OldStatus);
    void OpenInPlace(int Old);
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
    std::string own_name_; // a name in folder_ that the new file has until it is committed
};
