#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct FileRights;

// The whole content of a regular file, loaded whole or not at all.
//
// The name is judged on the way as the save judges it (OutputFile.h): a link
// that may not be followed refuses the load ("Permission denied"), as does a
// link on a stick or share whose owners come from its mount that leads off
// it ("The link leads out of its stick or share"); the file that is read is
// the one that was judged, whatever is swapped in meanwhile. Raises
// EFOpenError when the file cannot be opened; is no regular file (a folder, a
// pipe or a device, which could block or never end, or a file of the
// kernel's, whose size is not its content: "Not a regular file"); is held by
// another program ("The file is in use by another program", "The file is
// open for writing in another program"); or is being written or changes
// while it is read:
// - a file changed less than the quiet time ago (QuietTime.h) is read only
//   once that time has passed since the change, and refused when it moved
//   meanwhile ("The file is being written by another program");
// - every file is refused when its size or its times move during the read
//   ("The file changed while it was read").
// So a program that a writer rewrites is never loaded as a mix of two
// versions while the writer rests for less than the quiet time between two
// of its writes. A file left alone for the quiet time is read at once.
// Raises EReadError, with the reason, when a read fails. Each system's load
// (LoadSource.cpp in posix/ and win32/) says how it sees a writer.
//
// The bytes go where Storage says: Storage(Size) gives room for Size bytes,
// and is asked once, for one byte more than the file held when it was opened.
// Returns how many bytes were read. When Rights is given, it receives the
// opened file's rights (FileRights.h).
std::size_t ReadFileBytes(const std::string& FileName,
                          const std::function<char*(std::size_t Size)>& Storage,
                          FileRights* Rights = nullptr);
