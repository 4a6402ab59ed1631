#include "Files.h"

#include "Exceptions.h"
#include "FileEntry.h"
#include "FileNames.h"
#include "FileRights.h"
#include "FileSecurity.h"
#include "Reasons.h"
#include "WideNames.h"
#include "WindowsErrors.h"

#include <algorithm>

#include <windows.h>

// The load on Windows. The file is opened sharing reading alone: while it is
// open no other program can open it for writing, and one that has it open for
// writing already makes the open fail with a sharing violation, so that the
// file cannot change while it is read. A file that another program keeps
// mapped for writing after closing its handle is the exception that share
// modes cannot see: its size is checked after the read as on Linux.
namespace {

// Reads up to Size bytes from the file's current position, in pieces that
// ReadFile takes; how many were read, or the error code in Error.
std::size_t ReadUpTo(HANDLE File, char* Bytes, std::size_t Size, DWORD& Error) {
    std::size_t Got = 0;
    Error = ERROR_SUCCESS;
    while (Got < Size) {
        const DWORD Piece = static_cast<DWORD>(std::min<std::size_t>(Size - Got, 1u << 30));
        DWORD Read = 0;
        if (!::ReadFile(File, Bytes + Got, Piece, &Read, nullptr)) {
            Error = ::GetLastError();
            break;
        }
        if (Read == 0)
            break;
        Got += Read;
    }
    return Got;
}

std::uint64_t SizeOf(HANDLE File) {
    LARGE_INTEGER Size{};
    if (!::GetFileSizeEx(File, &Size))
        throw EReadError(WindowsErrorText(::GetLastError()));
    return static_cast<std::uint64_t>(Size.QuadPart);
}

} // namespace

std::size_t ReadFileBytes(const std::string& FileName,
                          const std::function<char*(std::size_t Size)>& Storage,
                          FileRights* Rights) {
    const auto Refuse = [&](const std::string& Reason) {
        return EFOpenError(ExpandFileName(FileName), Reason);
    };
    if (FileName.empty())
        throw Refuse(WindowsErrorText(ERROR_PATH_NOT_FOUND));
    FileEntry Entry;
    const EntryOutcome Opened = OpenEntry(FullPath(WideText(FileName)), GENERIC_READ | READ_CONTROL,
                                          FILE_SHARE_READ, Entry);
    if (Opened.NotRegular)
        throw Refuse(Reasons::NotRegular);
    // A sharing violation: another program has the file open for writing, or
    // open without letting others read it.
    if (Opened.Error == ERROR_SHARING_VIOLATION)
        throw Refuse(Reasons::InUse);
    if (Opened.Error != ERROR_SUCCESS)
        throw Refuse(WindowsErrorText(Opened.Error));
    if (Rights)
        if (const DWORD Error = ReadSecurity(Entry.File.get(), Rights->Security))
            throw Refuse(WindowsErrorText(Error));

    // The read asks for one byte more than the file held when it was opened,
    // so that a file that grows meanwhile is seen to.
    const std::uint64_t Size = SizeOf(Entry.File.get());
    if (Size >= SIZE_MAX)
        throw Refuse(WindowsErrorText(ERROR_NOT_ENOUGH_MEMORY));
    char* const Bytes = Storage(static_cast<std::size_t>(Size) + 1);
    DWORD Error = ERROR_SUCCESS;
    const std::size_t Have =
        ReadUpTo(Entry.File.get(), Bytes, static_cast<std::size_t>(Size) + 1, Error);
    if (Error != ERROR_SUCCESS)
        throw EReadError(WindowsErrorText(Error));
    if (Have != Size || SizeOf(Entry.File.get()) != Size)
        throw Refuse(Reasons::Changed);
    return Have;
}
