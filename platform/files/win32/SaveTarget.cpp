#include "SaveTarget.h"

#include "FileEntry.h"
#include "FileNames.h"
#include "FileSecurity.h"
#include "Handle.h"
#include "HiddenFiles.h"
#include "OpenExisting.h"
#include "ProgramFolders.h"
#include "WideNames.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

// The save on Windows: each step of the save (OutputFile.cpp) as Windows
// takes it, and what Windows adds to its promises or cannot keep of them;
// docs/files.md tells both systems' saves side by side. In short:
//
// - A new drawing, and one that replaces an old file of the user's with one
//   link, is written to a new hidden file beside the target, created without
//   sharing (no other program opens it while it is written) and marked for
//   deletion on close, so that a failed or killed save leaves nothing. Its
//   room is asked for first (the allocation, or where the file system cannot
//   give one, the free room that it reports to this user). Once every byte is
//   written it is flushed (FlushFileBuffers), given the old file's attributes,
//   unmarked, and renamed over the name through its own handle: with POSIX
//   semantics where the system has them (FileRenameInfoEx, Windows 10 1709
//   and later), so that an old file that another program holds open with
//   delete sharing is replaced all the same; elsewhere with the classic
//   rename (FileRenameInfo), which MoveFileExW also comes to but only after
//   opening the file by its name again, which the save's own unshared handle
//   forbids. A replacement takes the old file's owner and DACL (FileSecurity.h)
//   before its first byte.
// - A file that the new one cannot stand in for (several hard links, the
//   read-only attribute, rights that the user may not read, an owner or DACL
//   that this user may not give, a folder the user may not write to) is
//   written in place: opened sharing reading alone, locked whole (LockFileEx) against
//   other saves, given the room it needs beyond its own (or that room
//   checked), then written from the start, cut to its new length and flushed.
// - In a folder that others may write to, a file that another user owns is
//   replaced by a new drawing of the user's, with the folder's rights, and
//   never written in place or copied: it may have been planted there.
namespace {

// Not in every MinGW-w64's headers: the class of SetFileInformationByHandle
// that renames with flags, and its flags.
constexpr auto RenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD RenameReplaceIfExists = 0x1;
constexpr DWORD RenamePosixSemantics = 0x2;

constexpr int Attempts = 100;

// Errors that say that the system lacks a call or a class of one.
bool Unsupported(DWORD Error) {
    return Error == ERROR_INVALID_PARAMETER || Error == ERROR_INVALID_FUNCTION ||
           Error == ERROR_NOT_SUPPORTED || Error == ERROR_CALL_NOT_IMPLEMENTED;
}

bool SetDeleteOnClose(HANDLE File, bool Delete) {
    FILE_DISPOSITION_INFO Disposition{};
    Disposition.DeleteFile = Delete;
    return ::SetFileInformationByHandle(File, FileDispositionInfo, &Disposition,
                                        sizeof Disposition);
}

// Whether the disk that holds Folder has room for Size more bytes for this
// user (quotas included): 0, ERROR_DISK_FULL, or the error of the question.
DWORD RoomFor(const std::wstring& Folder, std::uint64_t Size) {
    ULARGE_INTEGER Available{};
    const std::wstring Named = SystemPath(Folder);
    const std::wstring Root = Named.back() == L'\\' ? Named : Named + L'\\';
    if (!::GetDiskFreeSpaceExW(Root.c_str(), &Available, nullptr, nullptr))
        return ::GetLastError();
    return Available.QuadPart >= Size ? ERROR_SUCCESS : ERROR_DISK_FULL;
}

// Gives File, which holds Size - Growth bytes, the room of Size bytes before
// the first byte is written, or where the file system cannot allocate ahead,
// checks the room that the disk reports for the Growth. The allocation only
// grows a file: its bytes and its end stay as they are.
DWORD Reserve(HANDLE File, const std::wstring& Folder, std::uint64_t Size, std::uint64_t Growth) {
    if (Growth == 0)
        return ERROR_SUCCESS;
    FILE_ALLOCATION_INFO Allocation{};
    Allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(Size);
    if (::SetFileInformationByHandle(File, FileAllocationInfo, &Allocation, sizeof Allocation))
        return ERROR_SUCCESS;
    const DWORD Error = ::GetLastError();
    if (Error == ERROR_DISK_FULL || Error == ERROR_HANDLE_DISK_FULL)
        return ERROR_DISK_FULL;
    return RoomFor(Folder, Growth);
}

std::error_code Win32Error(DWORD Error) {
    return SystemError(static_cast<int>(Error));
}

} // namespace

struct SaveTarget::State {
    std::wstring folder_;
    std::wstring path_; // the name that the drawing takes
    // The old file, opened for its status alone, and whether its rights could
    // be read.
    FileEntry old_;
    bool rights_readable_ = false;
    std::string old_security_;

    SaveWay way_ = SaveWay::New;
    Handle file_;         // the hidden new file (deleted when closed unmarked) or the old one
    std::wstring hidden_; // the hidden new file's full path
    DWORD attributes_ = FILE_ATTRIBUTE_NORMAL; // what the new file shows once it has the name

    DWORD Rename();
    bool OldDrawingHeldOpen() const;
    void DeleteHidden();
};

SaveTarget::SaveTarget() : state_(std::make_unique<State>()) {}

SaveTarget::~SaveTarget() {
    GiveUp();
}

// The entry is opened for its status alone, every other program's opens
// shared: the old drawing may be open in a viewer. A file whose rights the
// user may not read (another user's, writable but closed to reading) is
// opened for its attributes alone, and cannot be stood in for.
std::error_code SaveTarget::Find(const std::string& FileName, bool& Exists) {
    State& S = *state_;
    Exists = false;
    if (FileName.empty())
        return Win32Error(ERROR_PATH_NOT_FOUND);
    S.path_ = FullPath(WideText(FileName));
    if (S.path_.empty())
        return FileError::NotRegular;
    std::wstring NamedFolder, Name;
    SplitPath(S.path_, NamedFolder, Name);
    // The folder part leads where it led when the program was loaded.
    if (!SameFolderAsProgram(NamedFolder))
        return FileError::FolderReplaced;

    EntryOutcome Found = OpenEntry(S.path_, FILE_READ_ATTRIBUTES | READ_CONTROL, AnyOpen, S.old_);
    S.rights_readable_ = Found.Error != ERROR_ACCESS_DENIED;
    if (!S.rights_readable_)
        Found = OpenEntry(S.path_, FILE_READ_ATTRIBUTES, AnyOpen, S.old_);
    if (Found.NotRegular)
        return FileError::NotRegular;
    if (Found.Error == ERROR_FILE_NOT_FOUND) {
        S.folder_ = NamedFolder;
        return {};
    }
    if (Found.Error != ERROR_SUCCESS)
        return Win32Error(Found.Error);
    Exists = true;
    S.path_ = S.old_.Path; // a followed link's target
    S.folder_ = S.old_.Folder;
    return {};
}

void SaveTarget::SweepStale() noexcept {
    RemoveStaleHiddenFiles(state_->folder_);
}

// In a folder that others may write to, a neighbour's file, or a file with a
// second name, which a neighbour may have made to one of the user's own files
// elsewhere: a drawing of the user's takes the name, with the folder's
// rights, and the other names keep what they hold. A file of the user's with
// one link, not read-only and whose rights the user may read, is stood in for
// by a new one; any other is written in place.
std::error_code SaveTarget::Choose(const FileRights&, SaveWay& Way) {
    State& S = *state_;
    if (S.rights_readable_)
        if (const DWORD Error = ReadSecurity(S.old_.File.get(), S.old_security_))
            return Win32Error(Error);
    const Handle Folder =
        OpenExisting(S.folder_, READ_CONTROL, AnyOpen, FILE_FLAG_BACKUP_SEMANTICS);
    const bool Shared = !Folder || OthersMayWrite(Folder.get());
    if (Shared &&
        (S.old_.Links != 1 || !(S.rights_readable_ && OwnedByUserOrSystem(S.old_.File.get())))) {
        S.attributes_ = FILE_ATTRIBUTE_NORMAL;
        Way = SaveWay::OwnInstead;
        return {};
    }
    S.attributes_ =
        S.old_.Attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (S.attributes_ == 0)
        S.attributes_ = FILE_ATTRIBUTE_NORMAL;
    const bool ReadOnly = S.old_.Attributes & FILE_ATTRIBUTE_READONLY;
    Way = S.old_.Links == 1 && !ReadOnly && !S.old_security_.empty() ? SaveWay::Replacement
                                                                     : SaveWay::InPlace;
    return {};
}

// The hidden new file is created without sharing (no other program opens it
// while it is written) and marked for deletion on close, so that a failed or
// killed save leaves nothing.
std::error_code SaveTarget::OpenNew(SaveWay Way) {
    State& S = *state_;
    S.way_ = Way;
    const DWORD Access = GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;
    for (int Attempt = 0; Attempt < Attempts && !S.file_; ++Attempt) {
        S.hidden_ = S.folder_ + (S.folder_.back() == L'\\' ? L"" : L"\\") + RandomHiddenName();
        S.file_.reset(::CreateFileW(SystemPath(S.hidden_).c_str(), Access, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!S.file_ && ::GetLastError() != ERROR_FILE_EXISTS)
            return LastSystemError();
    }
    if (!S.file_)
        return Win32Error(ERROR_FILE_EXISTS);
    if (!SetDeleteOnClose(S.file_.get(), true)) {
        const DWORD Error = ::GetLastError();
        S.DeleteHidden();
        return Win32Error(Error);
    }
    return {};
}

// A new drawing takes the folder's rights, as every new file there does,
// unless the program's rights were set by hand: then the drawing of it is no
// more open than the program, and others may at most read it, whatever more
// the program lets them do. A drawing that takes a neighbour's file's place
// takes the folder's rights.
std::error_code SaveTarget::GiveProgramsRights(const FileRights& Program) {
    State& S = *state_;
    if (S.way_ != SaveWay::New || !DaclProtected(Program.Security))
        return {};
    std::string Rights;
    if (const DWORD Error = ReadableByOthersAlone(Program.Security, Rights))
        return Win32Error(Error);
    if (const DWORD Error = GiveSecurity(S.file_.get(), Rights, false))
        return Win32Error(Error);
    return {};
}

// The old file's owner and DACL, given to the new file before its first byte.
std::error_code SaveTarget::TakeOldOnesAttributes() {
    State& S = *state_;
    const DWORD Error = GiveSecurity(S.file_.get(), S.old_security_, true);
    if (Error == ERROR_SUCCESS)
        return {};
    // An owner or DACL that this user may not give (access denied, a
    // privilege not held, an invalid owner): the new file is given up.
    if (NoRight(Win32Error(Error)))
        S.file_.reset(); // deleted on close
    return Win32Error(Error);
}

// The old file itself is opened for writing, if it is still the file that was
// judged, sharing reading alone, and locked whole (LockFileEx) against other
// saves; it is given the room for what it grows by (or that room checked).
std::error_code SaveTarget::OpenOld(std::uint64_t Size, SaveWay&) {
    State& S = *state_;
    S.way_ = SaveWay::InPlace;
    S.file_ = OpenExisting(S.path_, GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ, 0);
    if (!S.file_)
        return LastSystemError();
    if (!SameFile(S.file_.get(), S.old_.File.get()))
        return FileError::InUse; // another program put another file under the name meanwhile
    OVERLAPPED Whole{};
    if (!::LockFileEx(S.file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      MAXDWORD, MAXDWORD, &Whole))
        return ::GetLastError() == ERROR_LOCK_VIOLATION
                   ? std::error_code(FileError::LockedByAnother)
                   : LastSystemError();
    if (Size > S.old_.Size)
        if (const DWORD Error = ::Reserve(S.file_.get(), S.folder_, Size, Size - S.old_.Size))
            return Win32Error(Error);
    return {};
}

std::error_code SaveTarget::Reserve(std::uint64_t Size) {
    if (const DWORD Error = ::Reserve(state_->file_.get(), state_->folder_, Size, Size))
        return Win32Error(Error);
    return {};
}

std::error_code SaveTarget::WriteSome(const char* Bytes, std::size_t Size, std::size_t& Wrote) {
    const DWORD Piece = static_cast<DWORD>(std::min<std::size_t>(Size, 1u << 30));
    DWORD Took = 0;
    const bool Done = ::WriteFile(state_->file_.get(), Bytes, Piece, &Took, nullptr);
    Wrote = Took;
    return Done ? std::error_code{} : LastSystemError();
}

std::error_code SaveTarget::Cut(std::uint64_t Length) {
    FILE_END_OF_FILE_INFO End{};
    End.EndOfFile.QuadPart = static_cast<LONGLONG>(Length);
    if (!::SetFileInformationByHandle(state_->file_.get(), FileEndOfFileInfo, &End, sizeof End))
        return LastSystemError();
    return {};
}

std::error_code SaveTarget::Flush() {
    return ::FlushFileBuffers(state_->file_.get()) ? std::error_code{} : LastSystemError();
}

// The flushed new file gets its attributes and the drawing's name through its
// own handle. Where the rename over an old drawing is refused because another
// program holds that drawing open without letting others delete it, the
// reason says that it is in use.
std::error_code SaveTarget::TakeName(SaveWay) {
    State& S = *state_;
    // The save's own look at the old file would keep the rename out.
    S.old_.File.reset();
    const DWORD Error = S.Rename();
    if (Error == ERROR_SUCCESS)
        return {};
    if (Error == ERROR_ACCESS_DENIED && S.way_ != SaveWay::New && S.OldDrawingHeldOpen())
        return FileError::InUse;
    return Win32Error(Error);
}

// Windows offers a user no flush of a folder's names: a handle of the folder
// cannot be flushed, and a flush of the whole volume is for administrators.
// NTFS logs the rename in its journal, which keeps it whole, but a power loss
// before the journal reaches the disk may lose it; FAT and exFAT keep nothing
// of that kind. docs/files.md says so.
std::error_code SaveTarget::FlushFolder() {
    return {};
}

std::error_code SaveTarget::Close() {
    // Every byte is on the disk under the drawing's name; closing releases
    // the lock of a file written in place.
    return ::CloseHandle(state_->file_.release()) ? std::error_code{} : LastSystemError();
}

// The hidden new file is deleted on close.
void SaveTarget::GiveUp() noexcept {
    state_->file_.reset();
}

// Whether another program holds the old drawing open without letting others
// delete or rename it, as an editor or a CAD program that shows it may: the
// system then refuses the rename over it with ERROR_ACCESS_DENIED, the same
// error as for a file that the user may not replace. An open that asks for
// nothing but to delete it, and lets others do everything, fails only for
// such a program's sharing.
bool SaveTarget::State::OldDrawingHeldOpen() const {
    const Handle Probe =
        OpenExisting(SystemPath(path_), DELETE, AnyOpen, FILE_FLAG_OPEN_REPARSE_POINT);
    return !Probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Gives the flushed new file its attributes and the drawing's name: a new
// drawing only while the name is still free, any other over the old file.
DWORD SaveTarget::State::Rename() {
    FILE_BASIC_INFO Basic{};
    Basic.FileAttributes = attributes_;
    if (!::SetFileInformationByHandle(file_.get(), FileBasicInfo, &Basic, sizeof Basic))
        return ::GetLastError();

    const std::wstring Target = SystemPath(path_);
    std::vector<char> Buffer(sizeof(FILE_RENAME_INFO) + Target.size() * sizeof(wchar_t));
    auto* Rename = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
    Rename->FileNameLength = static_cast<DWORD>(Target.size() * sizeof(wchar_t));
    std::memcpy(Rename->FileName, Target.data(), Rename->FileNameLength);

    if (!SetDeleteOnClose(file_.get(), false))
        return ::GetLastError();
    DWORD Error = ERROR_SUCCESS;
    if (way_ != SaveWay::New) {
        // The flags share the place of ReplaceIfExists in the structure.
        const DWORD Flags = RenameReplaceIfExists | RenamePosixSemantics;
        std::memcpy(Buffer.data(), &Flags, sizeof Flags);
        if (!::SetFileInformationByHandle(file_.get(), RenameInfoEx, Rename, Buffer.size())) {
            Error = ::GetLastError();
            if (Unsupported(Error)) {
                std::memset(Buffer.data(), 0, sizeof Flags);
                Rename->ReplaceIfExists = TRUE;
                Error =
                    ::SetFileInformationByHandle(file_.get(), FileRenameInfo, Rename, Buffer.size())
                        ? ERROR_SUCCESS
                        : ::GetLastError();
            }
        }
    } else if (!::SetFileInformationByHandle(file_.get(), FileRenameInfo, Rename, Buffer.size())) {
        Error = ::GetLastError();
    }
    if (Error != ERROR_SUCCESS && !SetDeleteOnClose(file_.get(), true))
        DeleteHidden();
    return Error;
}

// Closes the hidden new file and deletes it by its name, for when it cannot
// be marked for deletion on close. Until it is closed no other program can
// open it; one that may delete it and puts another file under its name in
// the moment after loses only that file. Where the deletion fails too, the
// hidden file is left for the next save in the folder to remove once stale.
void SaveTarget::State::DeleteHidden() {
    file_.reset();
    ::DeleteFileW(SystemPath(hidden_).c_str());
}
