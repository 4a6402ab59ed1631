#pragma once

#include "Handle.h"

#include <string>

#include <windows.h>

// Opens an existing file or folder by its full path (a FullPath result), as
// CreateFileW with OPEN_EXISTING would, with Access, Share and the flags
// FILE_FLAG_BACKUP_SEMANTICS and FILE_FLAG_OPEN_REPARSE_POINT; empty with the
// error in GetLastError when it cannot.
//
// Unlike CreateFileW it never waits without end for another program: a file
// under an opportunistic lock (oplock) whose holder has to give it up before
// the open may go on is tried again for a short while, as an indexer or a
// virus scanner gives theirs up at once; a holder that keeps it makes the
// open fail with ERROR_SHARING_VIOLATION, "in use", rather than hold the
// window.
Handle OpenExisting(const std::wstring& Path, DWORD Access, DWORD Share, DWORD Flags);
