#include "LoadSource.h"

#include "Exceptions.h"
#include "FileEntry.h"
#include "FileError.h"
#include "FileSecurity.h"
#include "Handle.h"
#include "OpenExisting.h"
#include "ProgramFolders.h"
#include "QuietTime.h"
#include "WideNames.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include <windows.h>

// The load on Windows: each step of the load (Files.cpp) as Windows takes
// it, and how Windows sees a writer. The file is opened sharing reading alone: while it is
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
        throw EReadError(ReasonText(LastSystemError()));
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

} // namespace

struct LoadSource::State {
    std::wstring path_;
    FileEntry entry_;
    Look before_; // the file as it was opened
};

LoadSource::LoadSource() : state_(std::make_unique<State>()) {}

LoadSource::~LoadSource() = default;

// The file is opened sharing reading alone. A sharing violation says that
// another program has it open for writing, or open without letting others
// read it.
std::error_code LoadSource::Open(const std::string& FileName) {
    State& S = *state_;
    if (FileName.empty())
        return SystemError(ERROR_PATH_NOT_FOUND);
    S.path_ = FullPath(WideText(FileName));
    const EntryOutcome Opened =
        OpenEntry(S.path_, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, S.entry_);
    if (Opened.NotRegular)
        return FileError::NotRegular;
    if (Opened.Error != ERROR_SUCCESS)
        return SystemError(static_cast<int>(Opened.Error));
    return {};
}

std::error_code LoadSource::ReadRights(FileRights& Rights) {
    if (const DWORD Error = ReadSecurity(state_->entry_.File.get(), Rights.Security))
        return SystemError(static_cast<int>(Error));
    return {};
}

// A program changed within the quiet time waits for the rest of it, held by a
// handle that keeps no writer out, and is opened for its data again once it
// has stood unchanged: the same file, or the load is refused.
std::error_code LoadSource::Settle(std::uint64_t& Size) {
    State& S = *state_;
    FileEntry& Entry = S.entry_;
    S.before_ = LookAt(Entry.File.get());
    if (const std::chrono::nanoseconds Left = QuietLeft(S.before_.LastChange()); Left.count() > 0) {
        const Handle Watched =
            OpenExisting(Entry.Path, FILE_READ_ATTRIBUTES, AnyOpen, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!Watched || !SameFile(Watched.get(), Entry.File.get()))
            return FileError::BeingWritten;
        Entry.File.reset();
        std::this_thread::sleep_for(Left);
        if (!(LookAt(Watched.get()) == S.before_))
            return FileError::BeingWritten;
        Entry.File =
            OpenExisting(Entry.Path, GENERIC_READ, FILE_SHARE_READ, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!Entry.File)
            return LastSystemError();
        if (!SameFile(Watched.get(), Entry.File.get()) || !(LookAt(Entry.File.get()) == S.before_))
            return FileError::BeingWritten;
    }
    if (S.before_.Size >= SIZE_MAX)
        return SystemError(ERROR_NOT_ENOUGH_MEMORY);
    Size = S.before_.Size;
    return {};
}

// Reads in pieces that ReadFile takes.
std::error_code LoadSource::Read(char* Bytes, std::size_t Size, std::size_t& Got) {
    Got = 0;
    while (Got < Size) {
        const DWORD Piece = static_cast<DWORD>(std::min<std::size_t>(Size - Got, 1u << 30));
        DWORD Read = 0;
        if (!::ReadFile(state_->entry_.File.get(), Bytes + Got, Piece, &Read, nullptr))
            return LastSystemError();
        if (Read == 0)
            break;
        Got += Read;
    }
    return {};
}

std::error_code LoadSource::Unchanged(const char*, std::size_t Got, std::uint64_t Size) {
    if (Got != Size || !(LookAt(state_->entry_.File.get()) == state_->before_))
        return FileError::Changed;
    return {};
}

void LoadSource::RememberFolders() {
    RememberProgramFolders(state_->path_);
}
