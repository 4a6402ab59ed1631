// The DXF writer: the header, one LINE from the old point to the new one with
// the coordinate texts unchanged, the tail and the save; what a failed save
// keeps. Who may read a new drawing is each system's own, beside this file:
// posix/DrawingRights_test.cpp (its rights, group and ACL from its
// program's) and win32/DrawingRights_test.cpp (its DACL from its program's).
// Whether a real DXF reader opens the result is converted_program_opens.sh's.

#include "Exceptions.h"
#include "Run.h"
#include "TForm1.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
