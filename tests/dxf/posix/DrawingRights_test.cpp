// Who may read a new drawing on Linux: its permission bits, group and access
// ACL come from its program's, so that it gives nobody a right that the
// program withholds.

#include "Acl.h"
#include "Run.h"
#include "TForm1.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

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

} // namespace
