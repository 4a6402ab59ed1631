// The DXF writer: the header, one LINE from the old point to the new one with
// the coordinate texts unchanged, the tail and the save; who may read a new
// drawing (its rights, group and ACL from its program's); what a failed save
// keeps. Whether a real DXF reader opens the result is
// converted_program_opens.sh's.

#include "Acl.h"
#include "Exceptions.h"
#include "Run.h"
#include "TForm1.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

std::vector<std::string> Lines(const TStrings& List, int From = 0) {
    std::vector<std::string> Result;
    for (int I = From; I < List.Count(); ++I)
        Result.emplace_back(List.Strings(I));
    return Result;
}

TEST(Dxf_Writer, ALineJoinsTheOldPointToTheNewOneWithTextsUnchanged) {
    TForm1 Form;
    Run::X_Old = "-20";
    Run::Y_Old = "";
    Run::Z_Old = "0.000";
    Run::X_New = "5I2J3";
    Run::Y_New = "\xcf\xf0";
    Run::Z_New = "";
    Form.Write_Line();
    EXPECT_EQ(Lines(Form.DXF_3D->Lines),
              (std::vector<std::string>{"LINE", "  8", "0", " 10", "-20", " 20", "", " 30", "0.000",
                                        " 11", "5I2J3", " 21", "\xcf\xf0", " 31", "", "  0"}));
    EXPECT_EQ(Run::X_Old, "5I2J3");
    EXPECT_EQ(Run::Y_Old, "\xcf\xf0");
    EXPECT_EQ(Run::Z_Old, "");

    // Without a new point the next LINE starts and ends at the same point.
    Form.Write_Line();
    EXPECT_EQ(
        Lines(Form.DXF_3D->Lines, 16),
        (std::vector<std::string>{"LINE", "  8", "0", " 10", "5I2J3", " 20", "\xcf\xf0", " 30", "",
                                  " 11", "5I2J3", " 21", "\xcf\xf0", " 31", "", "  0"}));
}

TEST(Dxf_Writer, TheEndAppendsTheTailAndOverwritesTheFile) {
    TempDir Dir;
    Run::Dxf_File = Dir.File("part+3D.dxf");
    WriteBytes(Run::Dxf_File, "an older drawing of the same name");
    TForm1 Form;
    Form.DXF_3D->Lines.Add("0");
    Form.Write_End();
    EXPECT_EQ(ReadBytes(Run::Dxf_File), "0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

struct RightsCase {
    const char* Name;
    mode_t Program;
    std::string ProgramAcl; // "" for none
    mode_t Drawing;
    std::string DrawingAcl; // "none" for none
};

const RightsCase RightsCases[] = {
    {"ForTheGroup", 0640, "", 0640, "none"},
    {"Private", 0600, "", 0600, "none"},
    // One more user may read the program, and the drawing: its mode shows
    // the ACL's mask, 0640, while the owning group may read neither.
    {"PrivateButForANamedUser", 0600,
     AclBytes({{AclEntry::Owner, 6},
               {AclEntry::User, 4, 65100},
               {AclEntry::OwningGroup, 0},
               {AclEntry::Mask, 4},
               {AclEntry::Others, 0}}),
     0640,
     AclBytes({{AclEntry::Owner, 6},
               {AclEntry::User, 4, 65100},
               {AclEntry::OwningGroup, 0},
               {AclEntry::Mask, 4},
               {AclEntry::Others, 0}})},
    // One user may not read the program, though everyone else may: nor the drawing.
    {"ForEveryoneButANamedUser", 0644,
     AclBytes({{AclEntry::Owner, 6},
               {AclEntry::User, 0, 65100},
               {AclEntry::OwningGroup, 4},
               {AclEntry::Mask, 4},
               {AclEntry::Others, 4}}),
     0644,
     AclBytes({{AclEntry::Owner, 6},
               {AclEntry::User, 0, 65100},
               {AclEntry::OwningGroup, 4},
               {AclEntry::Mask, 4},
               {AclEntry::Others, 4}})},
};

void PrintTo(const RightsCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class DrawingRights : public ::testing::TestWithParam<RightsCase> {};

// A new drawing gets no right for anyone that its program lacks.
TEST_P(DrawingRights, ANewDrawingIsAsPrivateAsItsProgram) {
    TempDir Dir;
    const std::string Program = Dir.File("part.cnc");
    WriteBytes(Program, "G1 X1\n");
    ASSERT_EQ(::chmod(Program.c_str(), GetParam().Program), 0);
    if (!GetParam().ProgramAcl.empty()) {
        ASSERT_EQ(::setxattr(Program.c_str(), "system.posix_acl_access",
                             GetParam().ProgramAcl.data(), GetParam().ProgramAcl.size(), 0),
                  0);
    }
    Run::Dxf_File = Dir.File("part+3D.dxf");
    TForm1 Form;
    Form.G_kod->Lines.LoadFromFile(Program);
    const mode_t Umask = ::umask(022);
    Form.Write_End();
    ::umask(Umask);
    struct stat Status = {};
    ASSERT_EQ(::stat(Run::Dxf_File.c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 07777, GetParam().Drawing);
    EXPECT_EQ(AclOf(Run::Dxf_File), GetParam().DrawingAcl);
}

INSTANTIATE_TEST_SUITE_P(Dxf_Writer, DrawingRights, ::testing::ValuesIn(RightsCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Dxf_Writer, AFailedSaveKeepsTheWholeDocumentInTheBuffer) {
    TempDir Dir;
    Run::Dxf_File = Dir.Path().string(); // a folder
    TForm1 Form;
    Form.Write_Header();
    EXPECT_THROW(Form.Write_End(), EFCreateError);
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 26);
    EXPECT_EQ(Form.DXF_3D->Lines.Strings(25), "EOF");
}

} // namespace
