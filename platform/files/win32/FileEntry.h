#pragma once

#include "Handle.h"

#include <cstdint>
#include <string>

#include <windows.h>

// A name as the system would open it: made absolute in UTF-16 (GetFullPathNameW).
// Names of the device namespace ("\\.\" and "\\?\" other than a drive or a
// share), where CON, NUL, COM1 and the like also lead ("C:\x\nul.txt" is
// "\\.\nul"), come back empty.
std::wstring FullPath(const std::wstring& Name);

// The entry that a full path leads to, opened once a symbolic link or
// junction at its end is judged: in a folder that others may write to
// (FileSecurity.h), only a link that the system or the administrators own is
// followed, as a neighbour could have made any other, or renamed one of the
// user's own links to the name; elsewhere every link is followed. The judged
// link is held (HoldName) while its target is opened. Other
// reparse points (cloud files, deduplicated files) are files with data of
// their own and are opened as such. Links in the folder part are resolved by
// the system as it opens the name. No open waits without end on another
// program's oplock (OpenExisting.h).
struct FileEntry {
    Handle File;
    std::wstring Path;   // the full path of what was opened: a followed link's target
    std::wstring Folder; // Path's folder, without a closing backslash but for a root
    std::wstring Name;   // Path's last part
    DWORD Attributes = 0;
    DWORD Links = 0; // hard links to the file
    std::uint64_t Size = 0;
};

// How an open of an entry ended.
struct EntryOutcome {
    DWORD Error = ERROR_SUCCESS; // the system's error, such as ERROR_FILE_NOT_FOUND
    bool NotRegular = false;     // a folder, a device or a pipe: "Not a regular file"
    explicit operator bool() const { return Error == ERROR_SUCCESS && !NotRegular; }
};

// Opens the entry that Path (a FullPath result) leads to, with Access and
// Share, and judges it: only a regular file on a disk passes.
EntryOutcome OpenEntry(const std::wstring& Path, DWORD Access, DWORD Share, FileEntry& Entry);

// The folder part and the last part of a full path.
void SplitPath(const std::wstring& Path, std::wstring& Folder, std::wstring& Name);

// What tells a file or folder apart from another that may take its name: the
// volume's serial number and its 128-bit identifier there where the system
// has it (ReFS needs all of it), else the 64-bit file index.
struct FileIdentity {
    std::uint64_t Volume = 0;
    unsigned char Id[16] = {};

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file or folder behind Entry; false where the system
// does not tell it.
bool IdentityOf(HANDLE Entry, FileIdentity& Identity);

// Whether two handles are of the same file.
bool SameFile(HANDLE One, HANDLE Other);

// Opens the entry at Path itself (a link at its end is not followed) so that
// while the handle is held no other program can rename or delete it, nor put
// another entry under its name: without sharing deletion, and with read
// access, as share modes bind only an open that asks for data. Share says
// what else others may do meanwhile; reading stays shared. Empty with the
// error in GetLastError when it cannot.
Handle HoldName(const std::wstring& Path, DWORD Share);
