#pragma once

#include "FileDescriptor.h"

#include <cstddef>
#include <string>

struct stat;

// A file being saved under a name, in one of two ways chosen when it opens.
//
// Replaced by rename, where the new file is the same file to the user: no file
// of that name exists, or it is a regular file with one link that the user
// owns and may write, whose group and rights the new file can take. The bytes
// go to an unnamed file in the same folder, which takes the name only once
// every byte is written and the file is closed; a save that fails or is killed
// leaves the old file as it was and nothing beside it.
//
// Written in place for every other name (a symbolic link, a file with several
// links, another user's file, a folder the user cannot write to): the name is
// opened, created or truncated, so the file keeps its owner, its links and its
// rights; a failed write leaves it partly written.
//
// No symbolic link is resolved here: the kernel follows it when the name is
// opened. In a sticky folder that others may write to, a link is followed only
// when it belongs to the user or to the folder's owner, the rule that the
// kernel applies when fs.protected_symlinks is on, applied whatever the
// machine's setting.
class OutputFile {
public:
    // Raises EFCreateError with the system's reason when the file cannot be
    // created or opened for writing.
    explicit OutputFile(const std::string& FileName);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file that was not committed is given up: an unnamed file vanishes, a
    // file written in place is closed as it stands.
    ~OutputFile();

    // Raises EWriteError when the bytes cannot all be written.
    void Write(const char* Data, std::size_t Size);

    // Closes the file and, on the rename path, gives it the name. Raises
    // EWriteError when the close reports a failed write, and EFCreateError
    // when the new file cannot take the name.
    void Commit();

private:
    bool OpenReplacement(const stat* Existing);
    void OpenInPlace(bool FollowLink);
    void LinkReplacement();
    void GiveUp() noexcept;

    std::string full_path_; // the name made absolute, for messages
    std::string name_;      // the last part of the name: the entry in folder_
    FileDescriptor folder_;
    FileDescriptor file_;
    bool by_rename_ = false;
    std::string temporary_; // the replacement's name in folder_ once it has one
};
