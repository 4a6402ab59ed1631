#pragma once

#include "GrowableArray.h"

#include <cstddef>
#include <string>

// The full path of FileName: made absolute against the current folder, with
// "." and ".." parts resolved. An empty name stays empty.
std::string ExpandFileName(const std::string& FileName);

// The system's own words for an errno value, such as "No such file or directory".
std::string SystemErrorText(int Error);

// The whole content of a regular file. Raises EFOpenError when the file
// cannot be opened or is no regular file (a folder, a FIFO or a device, which
// could block or never end), and EReadError when a read fails.
GrowableArray<char> ReadFileBytes(const std::string& FileName);

// A file written in full before it replaces the file of its name.
//
// The bytes go to a new file in the target's folder; Commit() moves it over
// the target once every byte has been written and the file closed without
// error. Until then, and whenever a step fails, an existing file of that name
// is left exactly as it was, and the new file is removed.
class FileReplacement {
public:
    // Raises EFCreateError when the file cannot be created: an empty name, a
    // missing folder, a folder of that name, or no right to write.
    explicit FileReplacement(const std::string& FileName);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // Raises EWriteError when the bytes cannot all be written.
    void Write(const char* Data, std::size_t Size);

    // Raises EWriteError when the file cannot be closed cleanly and
    // EFCreateError when it cannot take the target's place.
    void Commit();

private:
    void Discard();

    std::string full_path_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};
