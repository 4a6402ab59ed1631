#pragma once

#include "Handle.h"

#include <string>

#include <windows.h>

// Every other program's opens let through: for an open that must keep
// nobody from anything.
constexpr DWORD AnyOpen = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How long an open may wait for another program, in milliseconds.
constexpr DWORD OpenWaitMilliseconds = 3000;

// Opens an existing file or folder by its full path (a FullPath result), as
// CreateFileW with OPEN_EXISTING does, with Access, Share and Flags (such as
// FILE_FLAG_BACKUP_SEMANTICS, FILE_FLAG_OPEN_REPARSE_POINT); empty with the
// error in GetLastError when it cannot.
//
// Unlike CreateFileW alone it never holds its caller without end: a file
// under another program's opportunistic lock (oplock) is opened only once
// that program has given it up, which an indexer or a virus scanner does at
// once but a program may never do. The open runs on a thread of its own, and
// one that has not ended within WaitMilliseconds is cancelled and given up:
// ERROR_SHARING_VIOLATION, "in use".
Handle OpenExisting(const std::wstring& Path, DWORD Access, DWORD Share, DWORD Flags,
                    DWORD WaitMilliseconds = OpenWaitMilliseconds);
