#include "HiddenFiles.h"

#include "FileSecurity.h"
#include "Handle.h"
#include "WideNames.h"

#include <random>
#include <string_view>

#include <windows.h>

namespace {

constexpr std::wstring_view Prefix = L".quellor-unsaved-";
constexpr std::wstring_view Letters =
    L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t RandomLength = 12;

bool IsHiddenName(std::wstring_view Name) {
    if (Name.size() != Prefix.size() + RandomLength || Name.substr(0, Prefix.size()) != Prefix)
        return false;
    return Name.substr(Prefix.size()).find_first_not_of(Letters) == std::wstring_view::npos;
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
    static std::random_device Device;
    std::wstring Name(Prefix);
    for (std::size_t I = 0; I < RandomLength; ++I)
        Name += Letters[Device() % Letters.size()];
    return Name;
}

void RemoveStaleHiddenFiles(const std::wstring& Folder) {
    const std::wstring Base = Folder + (Folder.back() == L'\\' ? L"" : L"\\");
    WIN32_FIND_DATAW Entry;
    const HANDLE Search = ::FindFirstFileW(SystemPath(Base + L"*").c_str(), &Entry);
    if (Search == INVALID_HANDLE_VALUE)
        return;
    do {
        constexpr DWORD NotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                   FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
        if (!IsHiddenName(Entry.cFileName) || !(Entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) ||
            (Entry.dwFileAttributes & NotAFile) || !Stale(Entry.ftLastWriteTime))
            continue;
        // Opened as itself, judged, and deleted through the handle that was
        // judged: a name swapped meanwhile cannot make it delete another file.
        const Handle File(::CreateFileW(SystemPath(Base + Entry.cFileName).c_str(),
                                        DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION Info{};
        if (!File || !::GetFileInformationByHandle(File.get(), &Info) || Info.nNumberOfLinks != 1 ||
            (Info.dwFileAttributes & NotAFile) || !OwnedByUser(File.get()))
            continue;
        FILE_DISPOSITION_INFO Disposition{};
        Disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(File.get(), FileDispositionInfo, &Disposition,
                                     sizeof Disposition);
    } while (::FindNextFileW(Search, &Entry));
    ::FindClose(Search);
}
