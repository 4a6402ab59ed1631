// Who may do what, as the file layer judges it on Windows: the rights that a
// new drawing takes from a program whose rights were set by hand let others
// read it at most and leave its owner the use of it; a folder that others may
// change is told from one that only the user may; and an entry whose name is
// held cannot be renamed or deleted meanwhile.

#include "FileEntry.h"
#include "FileSecurity.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

// A self-relative descriptor in bytes, from its text form (SDDL).
std::string Descriptor(const wchar_t* Text) {
    PSECURITY_DESCRIPTOR Made = nullptr;
    ULONG Size = 0;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(Text, SDDL_REVISION_1, &Made,
                                                                &Size))
        return {};
    std::string Bytes(static_cast<const char*>(Made), Size);
    ::LocalFree(Made);
    return Bytes;
}

// The SID of the user that the test runs as, in its text form.
std::wstring UserSidText() {
    HANDLE Token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Token))
        return L"unknown";
    DWORD Size = 0;
    ::GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
    std::string Info(Size, '\0');
    std::wstring Result = L"unknown";
    wchar_t* Text = nullptr;
    if (::GetTokenInformation(Token, TokenUser, Info.data(), Size, &Size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(Info.data())->User.Sid, &Text)) {
        Result = Text;
        ::LocalFree(Text);
    }
    ::CloseHandle(Token);
    return Result;
}

// Text with every "{user}" replaced by the user's SID.
std::wstring WithUser(std::wstring Text) {
    const std::wstring User = UserSidText();
    for (std::size_t At; (At = Text.find(L"{user}")) != std::wstring::npos;)
        Text.replace(At, 6, User);
    return Text;
}

// The DACL of a descriptor in bytes, in its text form.
std::wstring DaclText(const std::string& Bytes) {
    wchar_t* Text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            const_cast<char*>(Bytes.data()), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &Text,
            nullptr))
        return L"unreadable";
    std::wstring Result = Text;
    ::LocalFree(Text);
    return Result;
}

struct NarrowCase {
    const char* Case;
    const wchar_t* Program;
    const wchar_t* Drawing;
};

class ANewDrawingsRights : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(ANewDrawingsRights, LetOthersReadAtMost) {
    const std::string Program = Descriptor(WithUser(GetParam().Program).c_str());
    ASSERT_FALSE(Program.empty());
    std::string Narrowed;
    ASSERT_EQ(ReadableByOthersAlone(Program, Narrowed), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(DaclText(Narrowed), WithUser(GetParam().Drawing));
}

// OW is the owner, WD everyone, BU the users, AN anonymous logons, SY the
// system, BA the administrators, {user} the user that the test runs as. FA is
// every right, FR reading, FW writing, GA the generic all. A DACL that names
// neither the owner nor the user gives the user every right as well.
INSTANTIATE_TEST_SUITE_P(
    WindowsFiles, ANewDrawingsRights,
    ::testing::Values(
        NarrowCase{"EveryoneMayChangeIt", L"D:P(A;;FA;;;OW)(A;;FA;;;WD)",
                   L"D:P(A;;FA;;;OW)(A;;FR;;;WD)"},
        NarrowCase{"UsersMayModifyIt", L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;BU)",
                   L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)(A;;FA;;;{user})"},
        NarrowCase{"TheUserOnlyThroughEveryone", L"D:P(A;;FA;;;WD)",
                   L"D:P(A;;FR;;;WD)(A;;FA;;;{user})"},
        NarrowCase{"AColleaguesProgram", L"D:P(A;;FA;;;S-1-5-21-1-2-3-1001)(A;;FR;;;WD)",
                   L"D:P(A;;FR;;;S-1-5-21-1-2-3-1001)(A;;FR;;;WD)(A;;FA;;;{user})"},
        NarrowCase{"TheUsersOwnReadingStaysSo", L"D:P(A;;FR;;;{user})(A;;FA;;;WD)",
                   L"D:P(A;;FR;;;{user})(A;;FR;;;WD)"},
        NarrowCase{"GenericAll", L"D:P(A;;FA;;;OW)(A;;GA;;;WD)", L"D:P(A;;FA;;;OW)(A;;FR;;;WD)"},
        NarrowCase{"WritingWithoutReadingGoes", L"D:P(A;;FA;;;OW)(A;;FW;;;WD)", L"D:P(A;;FA;;;OW)"},
        NarrowCase{"DenialsAndReadingStay", L"D:P(D;;FA;;;AN)(A;;FA;;;OW)(A;;FR;;;WD)",
                   L"D:P(D;;FA;;;AN)(A;;FA;;;OW)(A;;FR;;;WD)"},
        NarrowCase{"AnInheritingDaclStaysSo", L"D:(A;;FA;;;OW)(A;;FA;;;BU)",
                   L"D:(A;;FA;;;OW)(A;;FR;;;BU)"}),
    [](const auto& Info) { return std::string(Info.param.Case); });

// A program without a DACL is open to everyone: its drawing takes the
// folder's rights, which are no more open than that.
TEST(WindowsFiles, ADrawingOfAProgramOpenToEveryoneTakesItsFoldersRights) {
    SECURITY_DESCRIPTOR Absolute;
    ASSERT_TRUE(::InitializeSecurityDescriptor(&Absolute, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&Absolute, TRUE, nullptr, FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorControl(&Absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
    DWORD Size = 0;
    ::MakeSelfRelativeSD(&Absolute, nullptr, &Size);
    std::string Program(Size, '\0');
    ASSERT_TRUE(::MakeSelfRelativeSD(&Absolute, Program.data(), &Size));
    std::string Narrowed = "unchanged";
    ASSERT_EQ(ReadableByOthersAlone(Program, Narrowed), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(Narrowed, "");
}

struct FolderCase {
    const char* Case;
    const wchar_t* Rights;
    bool Shared;
};

class Folders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Folders, AreSharedWhereOthersMayAddOrRemoveEntries) {
    const TempDir Dir;
    const std::string Folder = Dir.File("folder");
    const std::wstring Name(Folder.begin(), Folder.end());
    ASSERT_TRUE(::CreateDirectoryW(Name.c_str(), nullptr));
    const std::string Rights = Descriptor(GetParam().Rights);
    BOOL Present = FALSE, Defaulted = FALSE;
    PACL Dacl = nullptr;
    ASSERT_TRUE(
        ::GetSecurityDescriptorDacl(const_cast<char*>(Rights.data()), &Present, &Dacl, &Defaulted));
    ASSERT_EQ(
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(Name.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, Dacl, nullptr),
        DWORD{ERROR_SUCCESS});
    const HANDLE Opened = ::CreateFileW(
        Name.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(Opened, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OthersMayWrite(Opened), GetParam().Shared);
    ::CloseHandle(Opened);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsFiles, Folders,
    ::testing::Values(FolderCase{"TheOwnersAlone", L"D:P(A;;FA;;;OW)", false},
                      FolderCase{"EveryoneMayAddFiles", L"D:P(A;;FA;;;OW)(A;;0x1201bf;;;WD)", true},
                      FolderCase{"EveryoneMayRead", L"D:P(A;;FA;;;OW)(A;;0x1200a9;;;WD)", false}),
    [](const auto& Info) { return std::string(Info.param.Case); });

// While its name is held, an entry cannot be renamed, deleted or replaced by
// another under its name; afterwards it can.
TEST(WindowsFiles, AHeldNameCannotBeTakenAway) {
    const TempDir Dir;
    const std::string Name = Dir.File("link+3D.dxf");
    const std::string Other = Dir.File("other.dxf");
    WriteBytes(Name, "the link's stand-in");
    WriteBytes(Other, "a neighbour's file");
    const std::wstring Path(Name.begin(), Name.end());
    const std::wstring OtherPath(Other.begin(), Other.end());
    const std::wstring Away = Path + L".away";
    {
        const Handle Held = HoldName(Path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        ASSERT_TRUE(Held);
        EXPECT_FALSE(::MoveFileExW(Path.c_str(), Away.c_str(), 0));
        EXPECT_EQ(::GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
        EXPECT_FALSE(::MoveFileExW(OtherPath.c_str(), Path.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_FALSE(::DeleteFileW(Path.c_str()));
        EXPECT_EQ(::GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
        EXPECT_EQ(ReadBytes(Name), "the link's stand-in");
    }
    EXPECT_TRUE(::MoveFileExW(Path.c_str(), Away.c_str(), 0));
}

} // namespace
