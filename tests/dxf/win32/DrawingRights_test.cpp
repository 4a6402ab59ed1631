// Who may read a new drawing on Windows: a program whose DACL was set by hand
// gives the drawing that DACL, every grant to others narrowed to reading at
// most (FileSecurity.h); a program whose DACL its folder gave leaves the
// drawing what the folder gives every new file.

#include "Run.h"
#include "TForm1.h"
#include "TempDir.h"
#include "WideText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

// The DACL of a file in its text form (SDDL), or "unreadable".
std::wstring DaclOf(const std::string& FileName) {
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    if (GetNamedSecurityInfoW(Wide(FileName).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &Descriptor) != ERROR_SUCCESS)
        return L"unreadable";
    wchar_t* Text = nullptr;
    std::wstring Result = L"unreadable";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
            Descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &Text, nullptr)) {
        Result = Text;
        LocalFree(Text);
    }
    LocalFree(Descriptor);
    return Result;
}

// Sets the DACL of Dacl's text on a file, protected from inheritance as a
// DACL set by hand is; false when it cannot.
bool SetDaclByHand(const std::string& FileName, const wchar_t* Dacl) {
    PSECURITY_DESCRIPTOR Made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Dacl, SDDL_REVISION_1, &Made,
                                                              nullptr))
        return false;
    BOOL Present = FALSE, Defaulted = FALSE;
    PACL Acl = nullptr;
    const bool Set =
        GetSecurityDescriptorDacl(Made, &Present, &Acl, &Defaulted) &&
        SetNamedSecurityInfoW(Wide(FileName).data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, Acl, nullptr) == ERROR_SUCCESS;
    LocalFree(Made);
    return Set;
}

struct RightsCase {
    const char* Name;
    const wchar_t* Program; // the DACL set by hand; nullptr keeps the folder's
    const wchar_t* Drawing; // nullptr: what the folder gives a new file
};

void PrintTo(const RightsCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// OW is the owner, WD everyone, FA every right, FR reading.
const RightsCase RightsCases[] = {
    {"SetByHandForEveryoneToChange", L"D:P(A;;FA;;;OW)(A;;FA;;;WD)",
     L"D:P(A;;FA;;;OW)(A;;FR;;;WD)"},
    {"SetByHandForTheOwnerAlone", L"D:P(A;;FA;;;OW)", L"D:P(A;;FA;;;OW)"},
    {"TakenFromItsFolder", nullptr, nullptr},
};

class DrawingRights : public ::testing::TestWithParam<RightsCase> {};

// A new drawing gets no right for anyone that its program lacks.
TEST_P(DrawingRights, ANewDrawingIsAsPrivateAsItsProgram) {
    TempDir Dir;
    const std::string Program = Dir.File("part.cnc");
    WriteBytes(Program, "G1 X1\n");
    if (GetParam().Program) {
        ASSERT_TRUE(SetDaclByHand(Program, GetParam().Program));
        if (!DaclOf(Program).starts_with(L"D:P"))
            GTEST_SKIP() << "this system keeps no DACL set by hand (Wine keeps Unix permission "
                            "bits)";
    }
    const std::string Fresh = Dir.File("fresh.txt");
    WriteBytes(Fresh, "");
    const std::wstring Expected = GetParam().Drawing ? GetParam().Drawing : DaclOf(Fresh);
    ASSERT_NE(Expected, L"unreadable");
    Run::Dxf_File = Dir.File("part+3D.dxf");
    TForm1 Form;
    Form.G_kod->Lines.LoadFromFile(Program);
    Form.Write_End();
    EXPECT_EQ(Utf8(DaclOf(Run::Dxf_File)), Utf8(Expected));
}

INSTANTIATE_TEST_SUITE_P(Dxf_Writer, DrawingRights, ::testing::ValuesIn(RightsCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
