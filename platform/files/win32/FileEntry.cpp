#include "FileEntry.h"

#include "FileSecurity.h"
#include "OpenExisting.h"
#include "WideNames.h"

#include <cstring>
#include <cwctype>

namespace {

bool StartsWith(const std::wstring& Text, const wchar_t* Prefix) {
    return Text.rfind(Prefix, 0) == 0;
}

bool IsDriveRoot(const std::wstring& Text, std::size_t At) {
    return Text.size() >= At + 3 && std::iswalpha(Text[At]) && Text[At + 1] == L':' &&
           Text[At + 2] == L'\\';
}

// The path of the file behind File, in the DOS form that a user reads:
// "C:\..." or "\\server\share\...".
std::wstring FinalPath(HANDLE File) {
    std::wstring Path = SystemText([File](wchar_t* Buffer, DWORD Size) {
        return ::GetFinalPathNameByHandleW(File, Buffer, Size, FILE_NAME_NORMALIZED);
    });
    if (StartsWith(Path, L"\\\\?\\UNC\\"))
        return L"\\" + Path.substr(7);
    if (StartsWith(Path, L"\\\\?\\") && IsDriveRoot(Path, 4))
        return Path.substr(4);
    return Path;
}

Handle Open(const std::wstring& Path, DWORD Access, DWORD Share, DWORD Flags) {
    return OpenExisting(Path, Access, Share, FILE_FLAG_BACKUP_SEMANTICS | Flags);
}

// Whether a link at the end of Path, open as Link, may be followed: anywhere
// that only the user, the system and the administrators may change; in a
// folder that others may change, only the system's or the administrators'
// links, as a neighbour may have made any other there, or renamed one of the
// user's own links to this name; and only one that nobody else may change,
// as its target is written in it.
bool MayFollow(const std::wstring& Path, HANDLE Link) {
    std::wstring Folder, Name;
    SplitPath(Path, Folder, Name);
    const Handle Parent = Open(Folder, READ_CONTROL, AnyOpen, 0);
    if (!Parent)
        return false;
    return !OthersMayWrite(Parent.get()) || (OwnedBySystem(Link) && !OthersMayChange(Link));
}

} // namespace

std::wstring FullPath(const std::wstring& Name) {
    if (Name.empty())
        return {};
    const std::wstring Full = SystemFullPath(Name);
    if (StartsWith(Full, L"\\\\.\\") || (StartsWith(Full, L"\\\\?\\") && !IsDriveRoot(Full, 4) &&
                                         !StartsWith(Full, L"\\\\?\\UNC\\")))
        return {};
    return Full;
}

bool IdentityOf(HANDLE Entry, FileIdentity& Identity) {
    Identity = {};
    FILE_ID_INFO Info{};
    if (::GetFileInformationByHandleEx(Entry, FileIdInfo, &Info, sizeof Info)) {
        Identity.Volume = Info.VolumeSerialNumber;
        std::memcpy(Identity.Id, &Info.FileId, sizeof Identity.Id);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION Classic{};
    if (!::GetFileInformationByHandle(Entry, &Classic))
        return false;
    Identity.Volume = Classic.dwVolumeSerialNumber;
    const std::uint64_t Index =
        (std::uint64_t{Classic.nFileIndexHigh} << 32) | Classic.nFileIndexLow;
    std::memcpy(Identity.Id, &Index, sizeof Index);
    return true;
}

bool SameFile(HANDLE One, HANDLE Other) {
    FileIdentity First, Second;
    return IdentityOf(One, First) && IdentityOf(Other, Second) && First == Second;
}

Handle HoldName(const std::wstring& Path, DWORD Share) {
    // Share modes bind only an open that asks for data: read access, with
    // the rights to be read; else running, which a file's rights seldom deny
    // where they allow reading its rights.
    const DWORD Kept = (Share & ~FILE_SHARE_DELETE) | FILE_SHARE_READ;
    for (const DWORD Data : {FILE_READ_DATA, FILE_EXECUTE}) {
        Handle Held = Open(Path, READ_CONTROL | Data, Kept, FILE_FLAG_OPEN_REPARSE_POINT);
        if (Held || ::GetLastError() != ERROR_ACCESS_DENIED)
            return Held;
    }
    return {};
}

void SplitPath(const std::wstring& Path, std::wstring& Folder, std::wstring& Name) {
    const std::size_t Slash = Path.find_last_of(L"\\/");
    if (Slash == std::wstring::npos) {
        Folder.clear();
        Name = Path;
        return;
    }
    Name = Path.substr(Slash + 1);
    // A root keeps its backslash ("C:\"), as the system names it.
    const bool Root = Slash == 2 && Path[1] == L':';
    Folder = Path.substr(0, Root ? Slash + 1 : Slash);
}

EntryOutcome OpenEntry(const std::wstring& Path, DWORD Access, DWORD Share, FileEntry& Entry) {
    if (Path.empty())
        return {ERROR_SUCCESS, true};
    Entry.File = Open(Path, Access, Share, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!Entry.File)
        return {::GetLastError(), false};
    Entry.Path = Path;

    FILE_ATTRIBUTE_TAG_INFO Tag{};
    if (::GetFileType(Entry.File.get()) != FILE_TYPE_DISK)
        return {ERROR_SUCCESS, true};
    if (!::GetFileInformationByHandleEx(Entry.File.get(), FileAttributeTagInfo, &Tag, sizeof Tag))
        return {::GetLastError(), false};
    if (Tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const bool Link = Tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
                          Tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
        const Handle Found = std::move(Entry.File);
        Handle Kept;
        if (Link) {
            // The link keeps the name while it is judged and its target
            // opened (HoldName), and must be the link found: a link that
            // took the name meanwhile is not followed. Its owner and rights
            // are read through that handle, whatever the caller may do with
            // the target.
            Kept = HoldName(Path, Share);
            if (!Kept)
                return {::GetLastError(), false};
            if (!SameFile(Found.get(), Kept.get()))
                return {ERROR_SHARING_VIOLATION, false};
            if (!MayFollow(Path, Kept.get()))
                return {ERROR_ACCESS_DENIED, false};
        }
        Entry.File = Open(Path, Access, Share, 0);
        if (!Entry.File)
            return {::GetLastError(), false};
        if (::GetFileType(Entry.File.get()) != FILE_TYPE_DISK)
            return {ERROR_SUCCESS, true};
        // What was opened is named by the system, or not opened at all: a
        // save must never take the link's own name for its target's.
        Entry.Path = FinalPath(Entry.File.get());
        if (Entry.Path.empty()) {
            const DWORD Error = ::GetLastError();
            return {Error != ERROR_SUCCESS ? Error : ERROR_PATH_NOT_FOUND, false};
        }
    }

    BY_HANDLE_FILE_INFORMATION Info{};
    if (!::GetFileInformationByHandle(Entry.File.get(), &Info))
        return {::GetLastError(), false};
    SplitPath(Entry.Path, Entry.Folder, Entry.Name);
    Entry.Attributes = Info.dwFileAttributes;
    Entry.Links = Info.nNumberOfLinks;
    Entry.Size = (std::uint64_t{Info.nFileSizeHigh} << 32) | Info.nFileSizeLow;
    if (Info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return {ERROR_SUCCESS, true};
    return {};
}
