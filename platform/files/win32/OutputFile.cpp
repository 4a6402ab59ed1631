#include "OutputFile.h"

#include "Exceptions.h"
#include "FileEntry.h"
#include "FileNames.h"
#include "FileSecurity.h"
#include "Handle.h"
#include "HiddenFiles.h"
#include "OpenExisting.h"
#include "ProgramFolders.h"
#include "Reasons.h"
#include "WideNames.h"
#include "WindowsErrors.h"
#include "WriteWhole.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

// The save on Windows, as OutputFile.h tells it in Linux's terms; docs/files.md
// tells both. In short:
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

} // namespace

class OutputFile::Save {
public:
    Save(const std::string& FileName, std::uint64_t Size, const FileRights& Program);
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;
    ~Save() = default;

    void Write(const char* Data, std::size_t Size);
    void Commit();

private:
    enum class Way { New, Replacement, InPlace };

    bool OpenNew(Way Chosen, const std::string& Security, bool WithOwner, std::uint64_t Size);
    void OpenInPlace(const FileEntry& Old, std::uint64_t Size);
    DWORD TakeName();
    bool OldDrawingHeldOpen() const;
    void DeleteHidden();
    [[noreturn]] void Fail(DWORD Error);
    [[noreturn]] void Fail(const std::string& Reason);
    [[noreturn]] void FailWriting(DWORD Error);

    std::string full_path_; // for messages
    std::wstring folder_;
    std::wstring path_;   // the name that the drawing takes
    Handle file_;         // the hidden new file (deleted when closed unmarked) or the old one
    std::wstring hidden_; // the hidden new file's full path
    Way way_ = Way::New;
    DWORD attributes_ = FILE_ATTRIBUTE_NORMAL; // what the new file shows once it has the name
    std::uint64_t written_ = 0;
};

OutputFile::Save::Save(const std::string& FileName, std::uint64_t Size, const FileRights& Program)
    : full_path_(ExpandFileName(FileName)) {
    if (FileName.empty())
        Fail(ERROR_PATH_NOT_FOUND);
    path_ = FullPath(WideText(FileName));
    if (path_.empty())
        Fail(Reasons::NotRegular);
    // The folder part leads where it led when the program was loaded.
    {
        std::wstring NamedFolder, Name;
        SplitPath(path_, NamedFolder, Name);
        if (!SameFolderAsProgram(NamedFolder))
            Fail(Reasons::FolderReplaced);
    }

    // The entry, opened for its status alone, every other program's opens
    // shared: the old drawing may be open in a viewer. A file whose rights the
    // user may not read (another user's, writable but closed to reading) is
    // opened for its attributes alone, and cannot be stood in for.
    FileEntry Old;
    EntryOutcome Found = OpenEntry(path_, FILE_READ_ATTRIBUTES | READ_CONTROL, AnyOpen, Old);
    const bool RightsReadable = Found.Error != ERROR_ACCESS_DENIED;
    if (!RightsReadable)
        Found = OpenEntry(path_, FILE_READ_ATTRIBUTES, AnyOpen, Old);
    if (Found.NotRegular)
        Fail(Reasons::NotRegular);
    if (Found.Error == ERROR_FILE_NOT_FOUND) {
        std::wstring Name;
        SplitPath(path_, folder_, Name);
        RemoveStaleHiddenFiles(folder_);
        // A new drawing takes the folder's rights, as every new file there
        // does, unless the program's rights were set by hand: then the
        // drawing of it is no more open than the program, and others may at
        // most read it, whatever more the program lets them do.
        std::string Rights;
        if (DaclProtected(Program.Security))
            if (const DWORD Error = ReadableByOthersAlone(Program.Security, Rights))
                Fail(Error);
        if (!OpenNew(Way::New, Rights, false, Size))
            Fail(ERROR_ACCESS_DENIED);
        return;
    }
    if (Found.Error != ERROR_SUCCESS)
        Fail(Found.Error);
    path_ = Old.Path; // a followed link's target
    folder_ = Old.Folder;
    RemoveStaleHiddenFiles(folder_);

    FileRights OldRights;
    if (RightsReadable)
        if (const DWORD Error = ReadSecurity(Old.File.get(), OldRights.Security))
            Fail(Error);
    const Handle Folder = OpenExisting(folder_, READ_CONTROL, AnyOpen, FILE_FLAG_BACKUP_SEMANTICS);
    const bool Shared = !Folder || OthersMayWrite(Folder.get());
    if (Shared && (Old.Links != 1 || !(RightsReadable && OwnedByUserOrSystem(Old.File.get())))) {
        // A neighbour's file where neighbours may write, or a file with a
        // second name, which a neighbour may have made to one of the user's
        // own files elsewhere: a drawing of the user's takes the name, and
        // the other names keep what they hold; or the save is refused.
        attributes_ = FILE_ATTRIBUTE_NORMAL;
        if (!OpenNew(Way::Replacement, {}, false, Size))
            Fail(ERROR_ACCESS_DENIED);
        return;
    }
    attributes_ = Old.Attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (attributes_ == 0)
        attributes_ = FILE_ATTRIBUTE_NORMAL;
    const bool ReadOnly = Old.Attributes & FILE_ATTRIBUTE_READONLY;
    if (Old.Links == 1 && !ReadOnly && !OldRights.Security.empty() &&
        OpenNew(Way::Replacement, OldRights.Security, true, Size))
        return;
    OpenInPlace(Old, Size);
}

// Opens the hidden new file that takes the name at the end, with Security's
// DACL where it has one, and its owner too where WithOwner says so. False
// when the folder may not be written or this user may not give the new file
// that owner or DACL, for the caller to write in place or refuse; the save
// fails for any other error.
bool OutputFile::Save::OpenNew(Way Chosen, const std::string& Security, bool WithOwner,
                               std::uint64_t Size) {
    way_ = Chosen;
    const DWORD Access = GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER;
    for (int Attempt = 0; Attempt < Attempts && !file_; ++Attempt) {
        hidden_ = folder_ + (folder_.back() == L'\\' ? L"" : L"\\") + RandomHiddenName();
        file_.reset(::CreateFileW(SystemPath(hidden_).c_str(), Access, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!file_ && ::GetLastError() == ERROR_ACCESS_DENIED)
            return false;
        if (!file_ && ::GetLastError() != ERROR_FILE_EXISTS)
            Fail(::GetLastError());
    }
    if (!file_)
        Fail(ERROR_FILE_EXISTS);
    if (!SetDeleteOnClose(file_.get(), true)) {
        const DWORD Error = ::GetLastError();
        DeleteHidden();
        Fail(Error);
    }
    if (!Security.empty()) {
        if (const DWORD Error = GiveSecurity(file_.get(), Security, WithOwner)) {
            if (Error != ERROR_ACCESS_DENIED && Error != ERROR_PRIVILEGE_NOT_HELD &&
                Error != ERROR_INVALID_OWNER)
                Fail(Error);
            file_.reset(); // deleted on close
            return false;
        }
    }
    if (const DWORD Error = Reserve(file_.get(), folder_, Size, Size))
        Fail(Error);
    return true;
}

// Opens the old file itself for writing, if it is still the file that was
// judged, locks it whole and gives it the room for what it grows by. Nothing
// of its bytes changes before Write.
void OutputFile::Save::OpenInPlace(const FileEntry& Old, std::uint64_t Size) {
    way_ = Way::InPlace;
    file_ = OpenExisting(path_, GENERIC_WRITE | GENERIC_READ, FILE_SHARE_READ, 0);
    if (!file_ && ::GetLastError() == ERROR_SHARING_VIOLATION)
        Fail(Reasons::InUse);
    if (!file_)
        Fail(::GetLastError());
    if (!SameFile(file_.get(), Old.File.get()))
        Fail(Reasons::InUse); // another program put another file under the name meanwhile
    OVERLAPPED Whole{};
    if (!::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &Whole))
        Fail(::GetLastError() == ERROR_LOCK_VIOLATION ? std::string(Reasons::LockedByAnother)
                                                      : WindowsErrorText(::GetLastError()));
    if (Size > Old.Size)
        if (const DWORD Error = Reserve(file_.get(), folder_, Size, Size - Old.Size))
            Fail(Error);
}

void OutputFile::Save::Write(const char* Data, std::size_t Size) {
    std::size_t Written = 0;
    const DWORD Error =
        WriteWhole(Data, Size, Written, DWORD{ERROR_SUCCESS}, DWORD{ERROR_WRITE_FAULT},
                   [this](const char* Some, std::size_t Count, std::size_t& Wrote) {
                       const DWORD Piece =
                           static_cast<DWORD>(std::min<std::size_t>(Count, 1u << 30));
                       DWORD Took = 0;
                       const bool Done = ::WriteFile(file_.get(), Some, Piece, &Took, nullptr);
                       Wrote = Took;
                       return Done ? DWORD{ERROR_SUCCESS} : ::GetLastError();
                   });
    written_ += Written;
    if (Error != ERROR_SUCCESS)
        FailWriting(Error);
}

void OutputFile::Save::Commit() {
    if (way_ == Way::InPlace) {
        FILE_END_OF_FILE_INFO End{};
        End.EndOfFile.QuadPart = static_cast<LONGLONG>(written_);
        if (!::SetFileInformationByHandle(file_.get(), FileEndOfFileInfo, &End, sizeof End))
            FailWriting(::GetLastError());
    }
    if (!::FlushFileBuffers(file_.get()))
        FailWriting(::GetLastError());
    if (way_ != Way::InPlace)
        if (const DWORD Error = TakeName())
            Fail(Error == ERROR_ACCESS_DENIED && way_ == Way::Replacement && OldDrawingHeldOpen()
                     ? ERROR_SHARING_VIOLATION
                     : Error);
    // Every byte is on the disk under the drawing's name: the save has
    // succeeded, and closing (which releases the lock of a file written in
    // place) cannot take that back.
    file_.reset();
}

// Whether another program holds the old drawing open without letting others
// delete or rename it, as an editor or a CAD program that shows it may: the
// system then refuses the rename over it with ERROR_ACCESS_DENIED, the same
// error as for a file that the user may not replace. An open that asks for
// nothing but to delete it, and lets others do everything, fails only for
// such a program's sharing.
bool OutputFile::Save::OldDrawingHeldOpen() const {
    const Handle Probe =
        OpenExisting(SystemPath(path_), DELETE, AnyOpen, FILE_FLAG_OPEN_REPARSE_POINT);
    return !Probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Gives the flushed new file its attributes and the drawing's name: a new
// drawing only while the name is still free, a replacement over the old file.
DWORD OutputFile::Save::TakeName() {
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
    if (way_ == Way::Replacement) {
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
void OutputFile::Save::DeleteHidden() {
    file_.reset();
    ::DeleteFileW(SystemPath(hidden_).c_str());
}

void OutputFile::Save::Fail(DWORD Error) {
    if (Error == ERROR_SHARING_VIOLATION)
        Fail(Reasons::InUse);
    Fail(WindowsErrorText(Error));
}

void OutputFile::Save::Fail(const std::string& Reason) {
    file_.reset();
    throw EFCreateError(full_path_, Reason);
}

void OutputFile::Save::FailWriting(DWORD Error) {
    file_.reset();
    throw EWriteError(WindowsErrorText(Error));
}

OutputFile::OutputFile(const std::string& FileName, std::uint64_t Size, const FileRights& Program)
    : save_(std::make_unique<Save>(FileName, Size, Program)) {}

OutputFile::~OutputFile() = default;

void OutputFile::Write(const char* Data, std::size_t Size) {
    save_->Write(Data, Size);
}

void OutputFile::Commit() {
    save_->Commit();
}
