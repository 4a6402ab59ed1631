#pragma once

#include <string>

#include <windows.h>

// Who may do what to a file or folder on Windows: its security descriptor,
// the owner and the access control list (DACL).

// The owner and DACL of the file behind File (opened with READ_CONTROL), as a
// self-relative security descriptor in bytes; 0 or the error code.
DWORD ReadSecurity(HANDLE File, std::string& Security);

// Gives New (opened with WRITE_DAC, and WRITE_OWNER where the owner differs)
// the DACL of Security, and its owner too where WithOwner says so: a DACL protected from
// inheritance stays protected, one that inherits takes its inherited entries from New's own folder,
// as the old file's did from the same folder. 0 or the error code; ERROR_ACCESS_DENIED or
// ERROR_PRIVILEGE_NOT_HELD when this user may not give that owner.
DWORD GiveSecurity(HANDLE New, const std::string& Security, bool WithOwner);

// The DACL of Security in a new descriptor (without an owner) in which
// everyone but the user, the system and the administrators may at most read:
// of a grant to others that lets them read the data, reading alone stays
// (writing, deleting, changing the rights are taken off); any other grant to
// them goes. Denials stay as they are. The user, who owns the new drawing,
// is granted every right where the DACL names neither the user nor the
// owner. 0 or the error code. Of a descriptor without a DACL, open to
// everyone, Narrowed is empty: the folder's rights are no more open than that.
DWORD ReadableByOthersAlone(const std::string& Security, std::string& Narrowed);

// Whether the DACL of Security is protected from inheritance: set by hand
// for this file rather than taken from its folder.
bool DaclProtected(const std::string& Security);

// Whether anyone but the user, the system and the administrators may add or
// remove entries in the folder behind Folder (opened with READ_CONTROL): a
// shared or public folder, where a name may lead to what a neighbour put
// there. So is a folder that another user owns, who may change its DACL at
// any time. True when the folder's owner or DACL cannot be read.
bool OthersMayWrite(HANDLE Folder);

// Whether anyone but the user, the system and the administrators may change
// the file or link behind Entry (opened with READ_CONTROL): write to it (a
// link's target is written in it), delete or rename it, or change its
// rights. True when its DACL cannot be read.
bool OthersMayChange(HANDLE Entry);

// Whether the file or link behind Entry (opened with READ_CONTROL) belongs to
// the system or the administrators.
bool OwnedBySystem(HANDLE Entry);

// Whether the file or link behind Entry (opened with READ_CONTROL) belongs to
// the user, the system or the administrators.
bool OwnedByUserOrSystem(HANDLE Entry);

// Whether the file behind Entry (opened with READ_CONTROL) belongs to the
// user that the program runs as.
bool OwnedByUser(HANDLE Entry);

// The SID of the user that the program runs as, as text ("S-1-5-21-…"); empty
// where the system does not tell it.
std::string UserSidText();
