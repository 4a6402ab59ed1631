#pragma once

// The program's own reasons why a program cannot be loaded or a drawing
// saved, on every system: each follows "Cannot open file "…". " or "Cannot
// create file "…". " (Exceptions.h), or "Stream write error. " and the
// system's reason. Where the system gives a reason of its own, its words are
// told instead.
namespace Reasons {

// A device, a folder, a pipe or a file of the kernel's: neither loaded nor
// written.
inline constexpr const char* NotRegular = "Not a regular file";

// A file that another program holds: under its lease (opened without waiting
// for it), or on Windows open without sharing.
inline constexpr const char* InUse = "The file is in use by another program";

// The load: a program that another program is writing.
inline constexpr const char* OpenForWriting = "The file is open for writing in another program";
inline constexpr const char* BeingWritten = "The file is being written by another program";
inline constexpr const char* Changed = "The file changed while it was read";

// The save: another save's lock on a file written in place.
inline constexpr const char* LockedByAnother = "The file is locked by another program";

// Links and folders that would lead the load or the save elsewhere.
inline constexpr const char* LinkLeavesItsMount = "The link leads out of its stick or share";
inline constexpr const char* SavedNameIsAMountsLink =
    "The drawing's name is a link on a stick or share";
inline constexpr const char* FolderReplaced =
    "The folder has been renamed or replaced since the program was opened";

// What is true when the disk fails once the drawing has its name, after the
// system's reason.
inline constexpr const char* SavedButNotKept =
    "The drawing has been saved under its name, but the disk reported this error "
    "while making it permanent";
inline constexpr const char* ReplacedButNotKept =
    "The new drawing has replaced the old one, but the disk reported this error "
    "while making it permanent";
inline constexpr const char* WrittenButNotKept =
    "The new drawing has been written over the old one, but the disk reported this error "
    "while closing it";

} // namespace Reasons
