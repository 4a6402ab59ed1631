#include "Files.h"

#include "Exceptions.h"
#include "FileEntry.h"
#include "FileNames.h"
#include "FileRights.h"
#include "FileSecurity.h"
#include "OpenExisting.h"
#include "ProgramFolders.h"
#include "QuietTime.h"
#include "Reasons.h"
#include "WideNames.h"
#include "WindowsErrors.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include <windows.h>

// The load on Windows. The file is opened sharing reading alone: while it is
// open no other program can open it for writing, and one that has it open for
// writing already makes the open fail with a sharing violation, so that the
// file cannot change while it is read. A file that another program keeps
// mapped for writing after closing its handle is the exception that share
// modes cannot see: its size and times are checked after the read as on
// Linux.
//
// A writer may also rest between two of its writes with the file closed. A
// program changed within the quiet time (QuietTime.h) is therefore read only
// once it has stood unchanged until the quiet time has passed since its last
// change. During the wait the program is held only by a handle that asks for
// none of its data and shares everything, so that the writer may open it
// again and go on: what it writes moves the size or the times, and the load
// is refused.
namespace {

std::uint64_t Ticks(const LARGE_INTEGER& Time) {
    return static_cast<std::uint64_t>(Time.QuadPart);
}

// What the load compares between two looks at an open file: its size, the
// time of its last write and the time of its last change (a write, new
// attributes or a new name), in the system's ticks of 100 ns.
struct Look {
    std::uint64_t Size = 0;
    std::uint64_t Written = 0;
    std::uint64_t Changed = 0;

    std::uint64_t LastChange() const { return std::max(Written, Changed); }
    bool operator==(const Look&) const = default;
};

Look LookAt(HANDLE File) {
    FILE_BASIC_INFO Basic{};
    FILE_STANDARD_INFO Standard{};
    if (!::GetFileInformationByHandleEx(File, FileBasicInfo, &Basic, sizeof Basic) ||
        !::GetFileInformationByHandleEx(File, FileStandardInfo, &Standard, sizeof Standard))
        throw EReadError(WindowsErrorText(::GetLastError()));
    return {static_cast<std::uint64_t>(Standard.EndOfFile.QuadPart), Ticks(Basic.LastWriteTime),
            Ticks(Basic.ChangeTime)};
}

// How long a file last changed at LastChange is still within its quiet time.
std::chrono::nanoseconds QuietLeft(std::uint64_t LastChange) {
    FILETIME Clock;
    ::GetSystemTimeAsFileTime(&Clock);
    const std::uint64_t Now = (std::uint64_t{Clock.dwHighDateTime} << 32) | Clock.dwLowDateTime;
    // In ticks of 100 ns; a time centuries back (some tools write none) is
    // kept within what nanoseconds can count.
    const std::int64_t Ticks = std::min(static_cast<std::int64_t>(Now - LastChange),
                                        std::int64_t{QuietTime.count() / 100 + 1});
    return QuietLeftAfter(std::chrono::nanoseconds(Ticks * 100));
}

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

} // namespace

std::size_t ReadFileBytes(const std::string& FileName,
                          const std::function<char*(std::size_t Size)>& Storage,
                          FileRights* Rights) {
    const auto Refuse = [&](const std::string& Reason) {
        return EFOpenError(ExpandFileName(FileName), Reason);
    };
    if (FileName.empty())
        throw Refuse(WindowsErrorText(ERROR_PATH_NOT_FOUND));
    const std::wstring Path = FullPath(WideText(FileName));
    FileEntry Entry;
    const EntryOutcome Opened =
        OpenEntry(Path, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, Entry);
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

    // A program changed within the quiet time waits for the rest of it, held
    // by a handle that keeps no writer out, and is opened for its data again
    // once it has stood unchanged: the same file, or the load is refused.
    const Look Before = LookAt(Entry.File.get());
    if (const std::chrono::nanoseconds Left = QuietLeft(Before.LastChange()); Left.count() > 0) {
        const Handle Watched =
            OpenExisting(Entry.Path, FILE_READ_ATTRIBUTES, AnyOpen, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!Watched || !SameFile(Watched.get(), Entry.File.get()))
            throw Refuse(Reasons::BeingWritten);
        Entry.File.reset();
        std::this_thread::sleep_for(Left);
        if (!(LookAt(Watched.get()) == Before))
            throw Refuse(Reasons::BeingWritten);
        Entry.File =
            OpenExisting(Entry.Path, GENERIC_READ, FILE_SHARE_READ, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!Entry.File && ::GetLastError() == ERROR_SHARING_VIOLATION)
            throw Refuse(Reasons::InUse);
        if (!Entry.File)
            throw Refuse(WindowsErrorText(::GetLastError()));
        if (!SameFile(Watched.get(), Entry.File.get()) || !(LookAt(Entry.File.get()) == Before))
            throw Refuse(Reasons::BeingWritten);
    }

    // The read asks for one byte more than the file held when it was opened,
    // so that a file that grows meanwhile is seen to.
    const std::uint64_t Size = Before.Size;
    if (Size >= SIZE_MAX)
        throw Refuse(WindowsErrorText(ERROR_NOT_ENOUGH_MEMORY));
    char* const Bytes = Storage(static_cast<std::size_t>(Size) + 1);
    DWORD Error = ERROR_SUCCESS;
    const std::size_t Have =
        ReadUpTo(Entry.File.get(), Bytes, static_cast<std::size_t>(Size) + 1, Error);
    if (Error != ERROR_SUCCESS)
        throw EReadError(WindowsErrorText(Error));
    if (Have != Size || !(LookAt(Entry.File.get()) == Before))
        throw Refuse(Reasons::Changed);
    RememberProgramFolders(Path);
    return Have;
}
