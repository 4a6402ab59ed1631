// The file layer on Windows, as far as Wine answers for it: names in UTF-16,
// the share modes that refuse a file open for writing elsewhere, devices and
// folders refused, the hidden new file that replaces an old drawing or
// vanishes, the lock of a file written in place, and the system's reasons.
// What only Windows itself shows is checked by tests/windows/check-on-windows.ps1.

#include "Exceptions.h"
#include "FileNames.h"
#include "Files.h"
#include "HiddenFiles.h"
#include "OutputFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

std::wstring Wide(const std::string& Text) {
    const int Length =
        ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::wstring Result(static_cast<std::size_t>(Length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Result.data(),
                          Length);
    return Result;
}

// The system's own words for an error, as the user's Windows gives them.
std::string ReasonOf(DWORD Error) {
    wchar_t* Buffer = nullptr;
    const DWORD Length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Error, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    std::wstring Text(Buffer, Length);
    ::LocalFree(Buffer);
    while (!Text.empty() && (Text.back() == L'\n' || Text.back() == L'\r' || Text.back() == L' '))
        Text.pop_back();
    const int Size = ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<std::size_t>(Size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Result.data(),
                          Size, nullptr, nullptr);
    return Result;
}

// Every byte value, and the line breaks of a drawing.
std::string EveryByte() {
    std::string Bytes = "0\r\nSECTION\r\n";
    for (int Byte = 0; Byte < 256; ++Byte)
        Bytes += static_cast<char>(Byte);
    return Bytes + "\r\n";
}
const std::string Drawing = EveryByte();
const std::string Before = "the drawing of yesterday\r\n";

// Saves Drawing as Target: "saved", or the error's message.
std::string Save(const std::string& Target, const FileRights& Program = {}) {
    try {
        OutputFile File(Target, Drawing.size(), Program);
        File.Write(Drawing.data(), Drawing.size());
        File.Commit();
    } catch (const Exception& Error) {
        return Error.Message();
    }
    return "saved";
}

// Loads a file: its bytes, or the error's message.
std::string Load(const std::string& Name) {
    std::string Bytes;
    try {
        const std::size_t Size = ReadFileBytes(Name, [&](std::size_t Room) {
            Bytes.resize(Room);
            return Bytes.data();
        });
        Bytes.resize(Size);
    } catch (const Exception& Error) {
        return "error: " + Error.Message();
    }
    return Bytes;
}

HANDLE OpenBy(const std::string& Name, DWORD Access, DWORD Share) {
    return ::CreateFileW(Wide(Name).c_str(), Access, Share, nullptr, OPEN_EXISTING, 0, nullptr);
}

class Held {
public:
    explicit Held(HANDLE File) : file_(File) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (file_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(file_);
    }
    HANDLE get() const { return file_; }

private:
    HANDLE file_;
};

struct NameCase {
    const char* Case;
    std::string Name;
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, ASavedDrawingLoadsByteForByteAndLeavesNothingElse) {
    const TempDir Dir;
    const std::string Target = Dir.File(GetParam().Name);
    ASSERT_EQ(Save(Target), "saved");
    EXPECT_EQ(ReadBytes(Target), Drawing);
    EXPECT_EQ(Load(Target), Drawing);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{GetParam().Name});
    // Once more over the drawing just made: the replacement.
    ASSERT_EQ(Save(Target), "saved");
    EXPECT_EQ(Load(Target), Drawing);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{GetParam().Name});
}

INSTANTIATE_TEST_SUITE_P(
    WindowsFiles, Names,
    ::testing::Values(NameCase{"Latin", "part+3D.dxf"},
                      NameCase{"Cyrillic",
                               "\xd0\xb4\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb\xd1\x8c+3D.dxf"},
                      NameCase{"Chinese", "\xe9\x9b\xb6\xe4\xbb\xb6+3D.dxf"},
                      NameCase{"Spaces", "my part  (2)+3D.dxf"}),
    [](const auto& Info) { return std::string(Info.param.Case); });

// A path beyond MAX_PATH characters, as deep project folders make them.
TEST(WindowsFiles, APathLongerThanMaxPathIsSavedAndLoaded) {
    const TempDir Dir;
    std::string Folder = Dir.File("");
    Folder.pop_back();
    for (int Level = 0; Level < 5; ++Level) {
        Folder += "\\" + std::string(60, static_cast<char>('a' + Level));
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(Folder)).c_str(), nullptr));
    }
    const std::string Target = Folder + "\\\xd0\xb4\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb\xd1\x8c+3D.dxf";
    ASSERT_GT(Wide(Target).size(), std::size_t{MAX_PATH});
    ASSERT_EQ(Save(Target), "saved");
    ASSERT_EQ(Save(Target), "saved"); // the replacement
    EXPECT_EQ(Load(Target), Drawing);
    EXPECT_EQ(Save(Folder + "\\missing\\part+3D.dxf"), "Cannot create file \"" + Folder +
                                                           "\\missing\\part+3D.dxf\". " +
                                                           ReasonOf(ERROR_PATH_NOT_FOUND));
}

TEST(WindowsFiles, ExpandFileNameKeepsACyrillicNameAgainstTheCurrentFolder) {
    const TempDir Dir;
    wchar_t Previous[MAX_PATH];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, Previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(Dir.Path().c_str()));
    const std::string Name = "\xd0\xb4\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb\xd1\x8c.cnc";
    const std::string Expanded = ExpandFileName("sub\\..\\" + Name);
    ::SetCurrentDirectoryW(Previous);
    EXPECT_EQ(Expanded, Dir.File(Name));
    EXPECT_EQ(ExpandFileName(""), "");
}

TEST(WindowsFiles, AReplacementKeepsTheOldDrawingsAttributes) {
    const TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    ASSERT_TRUE(
        ::SetFileAttributesW(Wide(Target).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_EQ(Save(Target), "saved");
    EXPECT_EQ(ReadBytes(Target), Drawing);
    EXPECT_EQ(::GetFileAttributesW(Wide(Target).c_str()),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
}

TEST(WindowsFiles, AReplacementKeepsTheOldDrawingsProtectedAcl) {
    const TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    // The owner alone, set by hand, not taken from the folder.
    PSECURITY_DESCRIPTOR Wanted = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)(A;;FR;;;BA)", SDDL_REVISION_1, &Wanted, nullptr));
    BOOL Present, Defaulted;
    PACL Acl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(Wanted, &Present, &Acl, &Defaulted));
    ASSERT_EQ(
        ::SetNamedSecurityInfoW(Wide(Target).data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, Acl, nullptr),
        DWORD{ERROR_SUCCESS});
    ::LocalFree(Wanted);
    const auto AclOf = [](const std::string& Name) {
        PSECURITY_DESCRIPTOR Descriptor = nullptr;
        if (::GetNamedSecurityInfoW(Wide(Name).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr, &Descriptor))
            return std::wstring(L"unreadable");
        wchar_t* Text = nullptr;
        ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            Descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &Text, nullptr);
        std::wstring Result = Text ? Text : L"none";
        ::LocalFree(Text);
        ::LocalFree(Descriptor);
        return Result;
    };
    const std::wstring Old = AclOf(Target);
    if (Old.rfind(L"D:P", 0) != 0)
        GTEST_SKIP() << "this system keeps no ACL set by hand (Wine keeps Unix permission bits)";
    ASSERT_EQ(Save(Target), "saved");
    EXPECT_EQ(ReadBytes(Target), Drawing);
    EXPECT_EQ(AclOf(Target), Old);
}

// A name that leads to no regular file is refused for the load and the save
// alike, and nothing is made beside it.
struct DeviceCase {
    const char* Case;
    std::string Name; // in the test's folder when it starts with a backslash
};

class NotRegular : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(NotRegular, IsRefusedByTheLoadAndTheSave) {
    const TempDir Dir;
    ASSERT_TRUE(::CreateDirectoryW(Wide(Dir.File("folder")).c_str(), nullptr));
    const std::string Name =
        GetParam().Name[0] == '\\' ? Dir.File(GetParam().Name.substr(1)) : GetParam().Name;
    const std::string Full = ExpandFileName(Name);
    EXPECT_EQ(Load(Name), "error: Cannot open file \"" + Full + "\". Not a regular file");
    EXPECT_EQ(Save(Name), "Cannot create file \"" + Full + "\". Not a regular file");
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"folder"});
}

INSTANTIATE_TEST_SUITE_P(WindowsFiles, NotRegular,
                         ::testing::Values(DeviceCase{"Nul", "NUL"}, DeviceCase{"Con", "CON"},
                                           DeviceCase{"Com1", "COM1"},
                                           DeviceCase{"NulWithAnExtension", "\\nul.dxf"},
                                           DeviceCase{"DeviceNamespace", "\\\\.\\NUL"},
                                           DeviceCase{"Folder", "\\folder"}),
                         [](const auto& Info) { return std::string(Info.param.Case); });

TEST(WindowsFiles, TheLoadRefusesAFileOpenForWritingElsewhere) {
    const TempDir Dir;
    const std::string Program = Dir.File("part.cnc");
    WriteBytes(Program, "G0X1\r\n");
    {
        const Held Writer(OpenBy(Program, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
        ASSERT_NE(Writer.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(Load(Program), "error: Cannot open file \"" + Program +
                                     "\". The file is in use by another program");
    }
    // A reader that shares reading is no writer.
    const Held Reader(OpenBy(Program, GENERIC_READ, FILE_SHARE_READ));
    ASSERT_NE(Reader.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Load(Program), "G0X1\r\n");
}

// A version of a program that a writer writes, every line of it numbered
// with the version: a load that mixes two versions shows it.
std::string Version(int Number) {
    std::string Program;
    for (int Line = 0; Line < 2000; ++Line)
        Program += "N" + std::to_string(Line) + " G1 X" + std::to_string(Number) + " Y1\r\n";
    return Program;
}

bool IsAWholeVersion(const std::string& Bytes) {
    const std::size_t X = Bytes.find(" X");
    return X != std::string::npos && Bytes == Version(std::atoi(Bytes.c_str() + X + 2));
}

// Writes Bytes to the program, from its start (Start) or at its end, as a
// writer does that opens the file for each piece and shares nothing while it
// writes: an open that the load's own handle refuses for a moment is tried
// again.
void WritePiece(const std::string& Program, const std::string& Bytes, bool Start) {
    HANDLE File = INVALID_HANDLE_VALUE;
    while ((File = ::CreateFileW(Wide(Program).c_str(), Start ? GENERIC_WRITE : FILE_APPEND_DATA, 0,
                                 nullptr, Start ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr)) ==
               INVALID_HANDLE_VALUE &&
           ::GetLastError() == ERROR_SHARING_VIOLATION)
        ::Sleep(1);
    ASSERT_NE(File, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD Written = 0;
    EXPECT_TRUE(
        ::WriteFile(File, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr));
    ::CloseHandle(File);
}

struct RestCase {
    const char* Case;
    DWORD RestMilliseconds;
};

class RestingWriter : public ::testing::TestWithParam<RestCase> {};

// A writer that closes the program between the two halves of each version and
// rests before it goes on, for less than the quiet time, is never seen by a
// share mode: the load waits out the quiet time with the program free for the
// writer, which moves its size or times, and refuses it. No load mixes two
// versions or takes half of one. (A rest close to the quiet time is left to
// the Linux tests, whose writer the scheduler may run first: a thread under
// Wine may be kept waiting past the margin.)
TEST_P(RestingWriter, NeverHasTheLoadMixTwoVersions) {
    const TempDir Dir;
    const std::string Program = Dir.File("part.cnc");
    WriteBytes(Program, Version(0));
    std::atomic<bool> Stop = false;
    std::thread Writer([&] {
        for (int Number = 1; !Stop; ++Number) {
            const std::string Bytes = Version(Number);
            WritePiece(Program, Bytes.substr(0, Bytes.size() / 2), true);
            ::Sleep(GetParam().RestMilliseconds);
            WritePiece(Program, Bytes.substr(Bytes.size() / 2), false);
            ::Sleep(GetParam().RestMilliseconds);
        }
    });
    const std::string Refused = "error: Cannot open file \"" + Program + "\". ";
    const std::vector<std::string> Reasons = {Refused + "The file is in use by another program",
                                              Refused +
                                                  "The file is being written by another program",
                                              Refused + "The file changed while it was read"};
    int Loads = 0;
    for (const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(8);
         std::chrono::steady_clock::now() < End; ++Loads) {
        const std::string Loaded = Load(Program);
        if (Loaded.rfind("error: ", 0) == 0)
            EXPECT_NE(std::find(Reasons.begin(), Reasons.end(), Loaded), Reasons.end()) << Loaded;
        else
            EXPECT_TRUE(IsAWholeVersion(Loaded)) << "a load of " << Loaded.size() << " bytes";
    }
    Stop = true;
    Writer.join();
    EXPECT_GT(Loads, 2);
    // Once the writer is done, the program loads whole.
    const std::string Last = ReadBytes(Program);
    EXPECT_TRUE(IsAWholeVersion(Last));
    EXPECT_TRUE(Load(Program) == Last);
}

INSTANTIATE_TEST_SUITE_P(WindowsFiles, RestingWriter,
                         ::testing::Values(RestCase{"Resting30ms", 30},
                                           RestCase{"Resting300ms", 300},
                                           RestCase{"Resting1000ms", 1000}),
                         [](const auto& Info) { return std::string(Info.param.Case); });

// Between the load and the save, whoever may rename a folder above may
// rename the program's folder away and put another in its place: the save
// refuses to write into that other folder. A save into the folder as it was
// loaded, or into a folder that the load never passed, goes on; so does one
// once the program is loaded again.
TEST(WindowsFiles, ASaveRefusesAFolderPutInThePlaceOfTheProgramsFolder) {
    const TempDir Dir;
    ASSERT_TRUE(::CreateDirectoryW(Wide(Dir.File("job")).c_str(), nullptr));
    const std::string Program = Dir.File("job\\part.cnc");
    const std::string Target = Dir.File("job\\part+3D.dxf");
    WriteBytes(Program, "G0X1\r\n");
    ASSERT_EQ(Load(Program), "G0X1\r\n");
    EXPECT_EQ(Save(Target), "saved");

    ASSERT_TRUE(::MoveFileW(Wide(Dir.File("job")).c_str(), Wide(Dir.File("job-old")).c_str()));
    ASSERT_TRUE(::CreateDirectoryW(Wide(Dir.File("job")).c_str(), nullptr));
    EXPECT_EQ(Save(Target), "Cannot create file \"" + Target +
                                "\". The folder has been renamed or replaced since the program "
                                "was opened");
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"job", "job-old"}));
    EXPECT_EQ(ReadBytes(Dir.File("job-old\\part+3D.dxf")), Drawing);
    EXPECT_EQ(Save(Dir.File("elsewhere+3D.dxf")), "saved");

    WriteBytes(Program, "G0X2\r\n");
    ASSERT_EQ(Load(Program), "G0X2\r\n");
    EXPECT_EQ(Save(Target), "saved");
}

struct ReasonCase {
    const char* Case;
    std::string Name; // in the test's folder
    DWORD Error;
};

class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, NameTheFullPathAndTheSystemsReason) {
    const TempDir Dir;
    const std::string Name = GetParam().Name.empty() ? "" : Dir.File(GetParam().Name);
    const std::string Reason = ReasonOf(GetParam().Error);
    ASSERT_FALSE(Reason.empty());
    EXPECT_EQ(Load(Name), "error: Cannot open file \"" + Name + "\". " + Reason);
    EXPECT_EQ(Save(Name + (Name.empty() ? "" : "+3D.dxf")),
              "Cannot create file \"" + (Name.empty() ? Name : Name + "+3D.dxf") + "\". " + Reason);
    EXPECT_TRUE(Dir.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(WindowsFiles, Reasons,
                         ::testing::Values(ReasonCase{"EmptyName", "", ERROR_PATH_NOT_FOUND},
                                           ReasonCase{"MissingFolder", "missing\\part",
                                                      ERROR_PATH_NOT_FOUND}),
                         [](const auto& Info) { return std::string(Info.param.Case); });

TEST(WindowsFiles, AMissingProgramIsNotFound) {
    const TempDir Dir;
    EXPECT_EQ(Load(Dir.File("part.cnc")), "error: Cannot open file \"" + Dir.File("part.cnc") +
                                              "\". " + ReasonOf(ERROR_FILE_NOT_FOUND));
}

// An old drawing that another program holds open, as a viewer or a CAD
// program does, is in use whatever that program shares: with nothing shared
// the save's first open of it fails, and with reading and writing shared but
// not deleting the rename over it does. Either way the save is refused with
// that reason, keeps the old drawing whole and leaves no file beside it.
struct HeldCase {
    const char* Name;
    DWORD Share; // what the other program lets others do
};

class HeldOpen : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldOpen, TheDrawingIsInUseAndKeepsItsOldContent) {
    const TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    {
        const Held Viewer(OpenBy(Target, GENERIC_READ, GetParam().Share));
        ASSERT_NE(Viewer.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(Save(Target),
                  "Cannot create file \"" + Target + "\". The file is in use by another program");
    }
    EXPECT_EQ(ReadBytes(Target), Before);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
    EXPECT_EQ(Save(Target), "saved") << "once the other program has closed it";
}

INSTANTIATE_TEST_SUITE_P(
    WindowsFiles, HeldOpen,
    ::testing::Values(HeldCase{"SharingNothing", 0}, HeldCase{"SharingReading", FILE_SHARE_READ},
                      HeldCase{"SharingReadingAndWriting", FILE_SHARE_READ | FILE_SHARE_WRITE}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(WindowsFiles, ASaveGivenUpBeforeItsCommitLeavesTheOldDrawing) {
    const TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    {
        OutputFile File(Target, Drawing.size());
        File.Write(Drawing.data(), Drawing.size());
        // The hidden new file is there, held without sharing.
        const std::vector<std::string> During = Dir.Entries();
        ASSERT_EQ(During.size(), 2u);
        EXPECT_EQ(During[0].rfind(".quellor-unsaved-", 0), 0u);
        EXPECT_EQ(OpenBy(Dir.File(During[0]), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
                  INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(ReadBytes(Target), Before);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
}

// Makes a hidden file dated Minutes back.
void MakeHidden(const std::string& Name, int Minutes) {
    WriteBytes(Name, "left by a killed save");
    const Held File(OpenBy(Name, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ));
    ASSERT_NE(File.get(), INVALID_HANDLE_VALUE);
    FILETIME Now;
    ::GetSystemTimeAsFileTime(&Now);
    ULARGE_INTEGER Time{{Now.dwLowDateTime, Now.dwHighDateTime}};
    Time.QuadPart -= Minutes * 60ULL * 10'000'000;
    const FILETIME Back{Time.LowPart, Time.HighPart};
    ASSERT_TRUE(::SetFileTime(File.get(), nullptr, nullptr, &Back));
    ASSERT_TRUE(::SetFileAttributesW(Wide(Name).c_str(), FILE_ATTRIBUTE_HIDDEN));
}

// A hidden name of the user's, as the save makes them.
std::string UsersHiddenName() {
    const std::wstring Name = RandomHiddenName();
    return std::string(Name.begin(), Name.end());
}

// A save removes the hidden files that saves killed at the wrong moment left,
// once they are old enough that no save still writes them, and nothing else:
// no file is removed for its name alone, only for the mark of a save of the
// user's in it.
TEST(WindowsFiles, ASaveRemovesOnlyTheStaleHiddenFilesOfKilledSaves) {
    const TempDir Dir;
    const std::string Stale = UsersHiddenName();
    MakeHidden(Dir.File(Stale), 10);
    std::vector<std::string> Kept = {"part+3D.dxf"};
    const auto Keep = [&](const std::string& Name, int Minutes) {
        MakeHidden(Dir.File(Name), Minutes);
        Kept.push_back(Name);
    };
    Keep(UsersHiddenName(), 1);             // another save may still write it
    std::string Forged = UsersHiddenName(); // the shape, with another mark
    Forged.back() = Forged.back() == '0' ? '1' : '0';
    Keep(Forged, 10);
    Keep(RandomHiddenName("S-1-5-21-1-2-3-1001"), 10); // another user's save's
    Keep(".quellor-unsaved-abcdefGHIJ12", 10);
    Keep(".quellor-config", 10);
    std::sort(Kept.begin(), Kept.end());
    ASSERT_EQ(Save(Dir.File("part+3D.dxf")), "saved");
    EXPECT_EQ(Dir.Entries(), Kept);
}

// The folder of this test program, where quellor-file-check is built too.
std::wstring ProgramFolder() {
    wchar_t Path[MAX_PATH];
    const DWORD Length = ::GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring Folder(Path, Length);
    return Folder.substr(0, Folder.find_last_of(L'\\') + 1);
}

// A save killed while it writes, as by the task manager or a power cut of
// the process alone, leaves the old drawing and nothing beside it: the
// system deletes the hidden file as the killed process's handles close.
TEST(WindowsFiles, AKilledSaveLeavesTheOldDrawingAndNothingElse) {
    const TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    WriteBytes(Target, Before);
    std::wstring Command = L"\"" + ProgramFolder() + L"quellor-file-check.exe\" save \"" +
                           Wide(Target) + L"\" 4000000000";
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Child{};
    ASSERT_TRUE(::CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &Startup, &Child));
    // Killed once bytes reach its hidden file, well before 4 GB are written:
    // by then the file is marked to go when closed. (A kill in the moment
    // between its creation and the mark leaves it for a later save in the
    // folder to remove once stale.)
    const auto HiddenFileHoldsBytes = [&] {
        for (const std::string& Name : Dir.Entries()) {
            WIN32_FILE_ATTRIBUTE_DATA Data{};
            if (Name != "part+3D.dxf" &&
                ::GetFileAttributesExW(Wide(Dir.File(Name)).c_str(), GetFileExInfoStandard,
                                       &Data) &&
                (Data.nFileSizeHigh != 0 || Data.nFileSizeLow != 0))
                return true;
        }
        return false;
    };
    bool Writing = false;
    while (!Writing && ::WaitForSingleObject(Child.hProcess, 1) == WAIT_TIMEOUT)
        Writing = HiddenFileHoldsBytes();
    if (Writing)
        ::TerminateProcess(Child.hProcess, 9);
    ::WaitForSingleObject(Child.hProcess, INFINITE);
    DWORD Exit = 0;
    ::GetExitCodeProcess(Child.hProcess, &Exit);
    ::CloseHandle(Child.hThread);
    ::CloseHandle(Child.hProcess);
    if (!Writing)
        GTEST_SKIP() << "the save ended first (exit " << Exit << "): a disk without 4 GB free?";
    EXPECT_EQ(Exit, 9u);
    EXPECT_EQ(ReadBytes(Target), Before);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
}

// In a folder where everyone may add files, the drawing's name may be a
// second name that a neighbour gave one of the user's own files: the save
// puts a new drawing under that name and leaves the user's file as it was.
TEST(WindowsFiles, ASecondNameInAFolderOfEveryonesLeadsNoSaveIntoTheUsersFile) {
    const TempDir Dir;
    const std::string Private = Dir.File("thesis.txt");
    const std::string Shared = Dir.File("shared");
    ASSERT_TRUE(::CreateDirectoryW(Wide(Shared).c_str(), nullptr));
    PSECURITY_DESCRIPTOR Everyone = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)(A;;0x1201bf;;;WD)", SDDL_REVISION_1, &Everyone, nullptr));
    BOOL Present = FALSE, Defaulted = FALSE;
    PACL Dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(Everyone, &Present, &Dacl, &Defaulted));
    ASSERT_EQ(
        ::SetNamedSecurityInfoW(Wide(Shared).data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, Dacl, nullptr),
        static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(Everyone);
    WriteBytes(Private, Before);
    const std::string Target = Shared + "\\part+3D.dxf";
    ASSERT_TRUE(::CreateHardLinkW(Wide(Target).c_str(), Wide(Private).c_str(), nullptr));
    ASSERT_EQ(Save(Target), "saved");
    EXPECT_EQ(ReadBytes(Target), Drawing);
    EXPECT_EQ(ReadBytes(Private), Before);
}

// A file with a second name is written in place, so that both names show the
// new drawing; another program that has it open for writing, or holds a lock
// on it, refuses the save first.
TEST(WindowsFiles, AFileWithTwoNamesIsWrittenInPlaceUnderALock) {
    const TempDir Dir;
    const std::string Target = Dir.File("part+3D.dxf");
    const std::string Second = Dir.File("second name.dxf");
    WriteBytes(Target, Before + Before + Before + Before + Before + Before + Before + Before +
                           Before + Before + Before + Before);
    ASSERT_TRUE(::CreateHardLinkW(Wide(Second).c_str(), Wide(Target).c_str(), nullptr));
    {
        const Held Writer(OpenBy(Target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
        ASSERT_NE(Writer.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(Save(Target),
                  "Cannot create file \"" + Target + "\". The file is in use by another program");
    }
    {
        const Held Other(OpenBy(Target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
        ASSERT_NE(Other.get(), INVALID_HANDLE_VALUE);
        OVERLAPPED Start{};
        ASSERT_TRUE(::LockFileEx(Other.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                                 0, 1, 0, &Start));
        EXPECT_EQ(Save(Target),
                  "Cannot create file \"" + Target + "\". The file is locked by another program");
    }
    EXPECT_EQ(ReadBytes(Second).substr(0, Before.size()), Before);
    ASSERT_EQ(Save(Target), "saved");
    EXPECT_EQ(ReadBytes(Target), Drawing);
    EXPECT_EQ(ReadBytes(Second), Drawing);
}

} // namespace
