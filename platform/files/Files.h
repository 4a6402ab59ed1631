#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The full path of FileName: made absolute against the current folder, with
// "." and ".." parts resolved. An empty name stays empty.
std::string ExpandFileName(const std::string& FileName);

// The system's own words for an errno value, such as "No such file or directory".
std::string SystemErrorText(int Error);

// Whether the open file Fd (O_PATH will do) lies on a file system through
// which the kernel shows and takes its own state, such as /proc and /sys: its
// files are regular in name only, with a size that is not their content, and
// writing one changes the kernel's state.
bool IsKernelInterface(int Fd);

// The whole content of a regular file. Raises EFOpenError when the file
// cannot be opened; is no regular file (a folder, a FIFO or a device, which
// could block or never end, or a file of /proc, /sys and the like, whose size
// is not its content); is open for writing in another program; or changes
// while it is read. A file that the user owns is read under a read lease,
// which refuses a file that another program holds open for writing (also
// through a shared mapping) and one opened for writing during the read; the
// files of others, which get no lease, are refused when their size or change
// time moves during the read. EReadError when a read fails.
//
// The bytes go where Room says: Room(Size) gives storage for Size bytes, and
// is asked once, for one byte more than the file held when it was opened.
// Returns how many bytes were read.
std::size_t ReadFileBytes(const std::string& FileName,
                          const std::function<char*(std::size_t Size)>& Room);
