#include "HiddenFiles.h"

#include "FileEntry.h"
#include "FileSecurity.h"
#include "Handle.h"
#include "OpenExisting.h"
#include "WideNames.h"

#include <string>
#include <string_view>

#include <windows.h>

namespace {

// The mark of origin carries the user's SID.
const std::string& User() {
    static const std::string Sid = UserSidText();
    return Sid;
}

// Whether Name is a hidden name of the user's; names of other letters than
// ASCII's never are.
bool IsUsersHiddenName(std::wstring_view Name) {
    std::string Narrow;
    for (const wchar_t Letter : Name) {
        if (Letter <= 0 || Letter >= 0x80)
            return false;
        Narrow += static_cast<char>(Letter);
    }
    return IsHiddenName(Narrow, User());
}

// Whether a file last written at Written is older than StaleMinutes.
bool Stale(const FILETIME& Written) {
    FILETIME Now;
    ::GetSystemTimeAsFileTime(&Now);
    const auto Ticks = [](const FILETIME& Time) {
        return (ULONGLONG{Time.dwHighDateTime} << 32) | Time.dwLowDateTime;
    };
    constexpr ULONGLONG TicksPerMinute = 60ULL * 10'000'000; // of 100 ns
    return Ticks(Now) > Ticks(Written) &&
           Ticks(Now) - Ticks(Written) > StaleMinutes * TicksPerMinute;
}

} // namespace

std::wstring RandomHiddenName() {
    const std::string Name = RandomHiddenName(User());
    return std::wstring(Name.begin(), Name.end());
}

void RemoveStaleHiddenFiles(const std::wstring& Folder) {
    const std::wstring Base = Folder + (Folder.back() == L'\\' ? L"" : L"\\");
    WIN32_FIND_DATAW Entry;
    const HANDLE Search = ::FindFirstFileW(SystemPath(Base + L"*").c_str(), &Entry);
    if (Search == INVALID_HANDLE_VALUE)
        return;
    // The whole sweep waits on other programs no longer than one open may:
    // a neighbour cannot hold the save with many planted files.
    const ULONGLONG Deadline = ::GetTickCount64() + OpenWaitMilliseconds;
    const auto Left = [Deadline] {
        const ULONGLONG Now = ::GetTickCount64();
        return static_cast<DWORD>(Now < Deadline ? Deadline - Now : 0);
    };
    // A hidden plain file, last written long enough ago: as the listing
    // shows it, then as its handle does.
    const auto Removable = [](DWORD Attributes, const FILETIME& Written) {
        constexpr DWORD NotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                   FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
        return (Attributes & FILE_ATTRIBUTE_HIDDEN) && !(Attributes & NotAFile) && Stale(Written);
    };
    do {
        if (!IsUsersHiddenName(Entry.cFileName) ||
            !Removable(Entry.dwFileAttributes, Entry.ftLastWriteTime))
            continue;
        if (Left() == 0)
            break;
        // Judged first (its kind, links, age and owner) through a handle
        // that asks for none of its data, then opened again without
        // sharing, checked to be the file judged, and deleted through that
        // handle: a name swapped meanwhile cannot make it delete another file.
        const std::wstring Path = Base + Entry.cFileName;
        const Handle Judged =
            OpenExisting(Path, READ_CONTROL, AnyOpen, FILE_FLAG_OPEN_REPARSE_POINT, Left());
        BY_HANDLE_FILE_INFORMATION Info{};
        if (!Judged || !::GetFileInformationByHandle(Judged.get(), &Info) ||
            Info.nNumberOfLinks != 1 || !Removable(Info.dwFileAttributes, Info.ftLastWriteTime) ||
            !OwnedByUser(Judged.get()))
            continue;
        const Handle File = OpenExisting(Path, DELETE, 0, FILE_FLAG_OPEN_REPARSE_POINT, Left());
        if (!File || !SameFile(File.get(), Judged.get()))
            continue;
        FILE_DISPOSITION_INFO Disposition{};
        Disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(File.get(), FileDispositionInfo, &Disposition,
                                     sizeof Disposition);
    } while (::FindNextFileW(Search, &Entry));
    ::FindClose(Search);
}
