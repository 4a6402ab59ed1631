#pragma once

#include <string>
#include <system_error>

// Why a file could not be loaded or saved, as one value on every system: a
// std::error_code that carries the system (its category), the system's own
// code (an errno value on Linux, a Windows error code on Windows) and, through
// the category, the portable condition (std::errc) that the code stands for,
// so that code written once for both systems asks, for instance, whether an
// error is Error == std::errc::permission_denied. The program's own reasons,
// which no system has a code for, are codes of FileError's category.
//
// ReasonText gives the words that a message tells after "Cannot open file
// "…". ", "Cannot create file "…". " or "Stream write error. "
// (Exceptions.h): the system's words for its codes, the program's own for
// FileError's.
enum class FileError {
    // A device, a folder, a pipe or a file of the kernel's: neither loaded nor
    // written.
    NotRegular = 1,
    // A file that another program holds: under its lease (opened without
    // waiting for it), or open without sharing.
    InUse,
    // The load: a program that another program is writing.
    OpenForWriting,
    BeingWritten,
    Changed,
    // The save: another save's lock on a file written in place.
    LockedByAnother,
    // Links and folders that would lead the load or the save elsewhere.
    LinkLeavesItsMount,
    SavedNameIsAMountsLink,
    FolderReplaced,
};

const std::error_category& FileErrorCategory();

inline std::error_code make_error_code(FileError Error) {
    return {static_cast<int>(Error), FileErrorCategory()};
}

template <> struct std::is_error_code_enum<FileError> : std::true_type {};

// The system's error Code, in the system's category.
std::error_code SystemError(int Code);

// The error that the calling thread's last failed system call left (errno,
// GetLastError).
std::error_code LastSystemError();

// The words that a message tells for Error.
std::string ReasonText(const std::error_code& Error);

// Whether Error says that the user may not do what was asked (a folder that
// may not be written, an owner or rights that may not be given), rather than
// that the file system failed.
bool NoRight(const std::error_code& Error);
