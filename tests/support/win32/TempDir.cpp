/*
 * Gives tests on Windows a scratch folder and helpers for reading, writing, dating and identifying
 * files. Names come in as UTF-8, pass through Wide on their way to the system's calls, and return
 * through Utf8. TempDir owns its folder from construction to destruction, when RemoveAll empties
 * it depth first, since Windows removes only empty folders.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

#include <windows.h>

// Names pass as UTF-8 in the tests as in the program, and as UTF-16 to the
// system: std::filesystem's narrow strings on Windows are the ANSI code page's.
namespace {

std::wstring Wide(const std::string& Text) {
    // The char8_t copy makes the path constructor decode UTF-8.
    const std::u8string Bytes(Text.begin(), Text.end());
    return std::filesystem::path(Bytes).wstring();
}

std::string Utf8(const std::filesystem::path& Path) {
    const std::u8string Bytes = Path.u8string();
    return {Bytes.begin(), Bytes.end()};
}

} // namespace

TempDir::TempDir() {
    std::random_device Random;
    // A name already taken leads to another random number; any other error ends the loop at once,
    // as a new name would not cure it.
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const auto Candidate =
            std::filesystem::temp_directory_path() / (L"quellor-test-" + std::to_wstring(Random()));
        if (::CreateDirectoryW(Candidate.c_str(), nullptr)) {
            path_ = Candidate;
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("cannot make a scratch folder");
}

namespace {

// Removes a folder and everything in it, by the long form of its path, which
// reaches entries beyond MAX_PATH characters too.
void RemoveAll(const std::wstring& Folder) {
    WIN32_FIND_DATAW Entry;
    // The search is closed before the folder itself is removed, because an open search handle
    // keeps the folder in place.
    const HANDLE Search = ::FindFirstFileW((Folder + L"\\*").c_str(), &Entry);
    if (Search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring Name = Entry.cFileName;
            if (Name == L"." || Name == L"..")
                continue;
            // DeleteFileW refuses a read-only file, so the attributes are reset first.
            const std::wstring Path = Folder + L"\\" + Name;
            ::SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A junction or a link to a folder is removed as a link: going into it would delete
            // the files of its target, outside the scratch folder.
            if ((Entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(Entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveAll(Path);
            else if (Entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                ::RemoveDirectoryW(Path.c_str());
            else
                ::DeleteFileW(Path.c_str());
        } while (::FindNextFileW(Search, &Entry));
        ::FindClose(Search);
    }
    ::RemoveDirectoryW(Folder.c_str());
}

} // namespace

TempDir::~TempDir() {
    // The prefix lifts the MAX_PATH limit but also turns off the system's tidying of paths, so the
    // path must be absolute and joined with backslashes, as RemoveAll joins it.
    RemoveAll(L"\\\\?\\" + path_.wstring());
}

std::string TempDir::File(const std::string& Name) const {
    return Utf8(path_) + "\\" + Name;
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(path_))
        Names.push_back(Utf8(Entry.path().filename()));
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::string ReadBytes(const std::string& FileName) {
    std::string Bytes;
    if (FILE* In = ::_wfopen(Wide(FileName).c_str(), L"rb")) {
        char Buffer[65536];
        std::size_t Read;
        while ((Read = std::fread(Buffer, 1, sizeof Buffer, In)) > 0)
            Bytes.append(Buffer, Read);
        std::fclose(In);
    }
    return Bytes;
}

void WriteBytes(const std::string& FileName, const std::string& Bytes) {
    FILE* Out = ::_wfopen(Wide(FileName).c_str(), L"wb");
    if (!Out)
        throw std::runtime_error("cannot create " + FileName);
    const bool Written = std::fwrite(Bytes.data(), 1, Bytes.size(), Out) == Bytes.size();
    // fclose comes first in the condition, so the file is closed even after a short write, and a
    // failure to flush the last buffered bytes counts as well.
    if (std::fclose(Out) != 0 || !Written)
        throw std::runtime_error("cannot write " + FileName);
    if (!DateAMinuteBack(FileName))
        throw std::runtime_error("cannot date " + FileName);
}

bool DateAMinuteBack(const std::string& FileName) {
    // Sharing everything lets the file be dated while others hold it open, if they share it too.
    // The backup flag lets a folder be opened as well.
    HANDLE File = ::CreateFileW(Wide(FileName).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return false;
    FILETIME Now;
    ::GetSystemTimeAsFileTime(&Now);
    // The halves are joined so that the subtraction can borrow: high 5 and low 0, less
    // 600,000,000, become high 4 and low 3,694,967,296.
    ULARGE_INTEGER Time{{Now.dwLowDateTime, Now.dwHighDateTime}};
    Time.QuadPart -= 60ULL * 10'000'000; // 100 ns ticks
    const FILETIME Back{Time.LowPart, Time.HighPart};
    // The null pointers leave the creation and access times as they are.
    const bool Set = ::SetFileTime(File, nullptr, nullptr, &Back);
    ::CloseHandle(File);
    return Set;
}

std::string DataFile(const std::string& Name) {
    return std::string(QUELLOR_TEST_DATA) + "/" + Name;
}

std::uint64_t FileIndex(const std::string& FileName) {
    const HANDLE File = ::CreateFileW(Wide(FileName).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION Information{};
    const bool Known = ::GetFileInformationByHandle(File, &Information);
    ::CloseHandle(File);
    // The high half goes above the low 32 bits: high 1 and low 2 give 4,294,967,298.
    return Known ? (std::uint64_t{Information.nFileIndexHigh} << 32) | Information.nFileIndexLow
                 : 0;
}
