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
// cannot be opened, is no regular file (a folder, a FIFO or a device, which
// could block or never end), or changes while it is read (a program that
// another process is still writing); EReadError when a read fails.
GrowableArray<char> ReadFileBytes(const std::string& FileName);
