#include "OpenExisting.h"

// winternl.h needs the status type that ntstatus.h defines in full.
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

namespace {

// The system's own name of a full path: "\??\C:\...", "\??\UNC\server\...".
std::wstring NtPath(const std::wstring& Path) {
    if (Path.rfind(L"\\\\?\\", 0) == 0)
        return L"\\??\\" + Path.substr(4);
    if (Path.rfind(L"\\\\", 0) == 0)
        return L"\\??\\UNC\\" + Path.substr(2);
    return L"\\??\\" + Path;
}

// How long a break of another program's oplock is waited for: in pieces, so
// that a holder that gives it up at once costs little.
constexpr int BreakWaits = 40;
constexpr DWORD BreakWaitMilliseconds = 50;

} // namespace

Handle OpenExisting(const std::wstring& Path, DWORD Access, DWORD Share, DWORD Flags) {
    std::wstring Name = NtPath(Path);
    if (Name.size() * sizeof(wchar_t) > 0xFFFE) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    UNICODE_STRING Unicode;
    Unicode.Buffer = Name.data();
    Unicode.Length = static_cast<USHORT>(Name.size() * sizeof(wchar_t));
    Unicode.MaximumLength = Unicode.Length;
    OBJECT_ATTRIBUTES Attributes;
    InitializeObjectAttributes(&Attributes, &Unicode, OBJ_CASE_INSENSITIVE, nullptr, nullptr);

    // As CreateFileW: synchronous reads and writes, attributes readable.
    ULONG Options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_COMPLETE_IF_OPLOCKED;
    if (Flags & FILE_FLAG_BACKUP_SEMANTICS)
        Options |= FILE_OPEN_FOR_BACKUP_INTENT;
    else
        Options |= FILE_NON_DIRECTORY_FILE;
    if (Flags & FILE_FLAG_OPEN_REPARSE_POINT)
        Options |= FILE_OPEN_REPARSE_POINT;
    const ACCESS_MASK Wanted = Access | SYNCHRONIZE | FILE_READ_ATTRIBUTES;

    for (int Wait = 0;; ++Wait) {
        HANDLE File = INVALID_HANDLE_VALUE;
        IO_STATUS_BLOCK Status{};
        const NTSTATUS Result = ::NtCreateFile(&File, Wanted, &Attributes, &Status, nullptr, 0,
                                               Share, FILE_OPEN, Options, nullptr, 0);
        if (Result == STATUS_OPLOCK_BREAK_IN_PROGRESS) {
            // Open, but another program holds the file until it has given up
            // its oplock: what is read or written now would wait for it.
            ::CloseHandle(File);
            if (Wait == BreakWaits) {
                ::SetLastError(ERROR_SHARING_VIOLATION);
                return {};
            }
            ::Sleep(BreakWaitMilliseconds);
            continue;
        }
        if (!NT_SUCCESS(Result)) {
            ::SetLastError(::RtlNtStatusToDosError(Result));
            return {};
        }
        return Handle(File);
    }
}
