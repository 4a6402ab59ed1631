/*
 * Checks what Read_X, Read_Y and Read_Z store for single lines of text, without a full conversion.
 * The scanners take a position and work on the shared Run fields, so Line_Text and Line_Len must
 * be set before a call, and the result is read back from X_New, Y_New and Z_New.
 */
#include "Run.h"
#include "TForm1.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ScanCase {
    const char* Name;
    std::string Line;
    // "unset" expects that no scanner ran for that axis; an empty text expects that one ran and
    // stored nothing.
    std::string X, Y, Z;
};

// Calls each scanner at each of its axis letters, left to right, as the run
// does, starting from coordinates that no sample produces.
void ScanLine(TForm1& Form, const std::string& Line) {
    Run::X_New = Run::Y_New = Run::Z_New = "unset";
    Run::Line_Text = Line;
    Run::Line_Len = static_cast<std::int32_t>(Line.size());
    // Positions count from 1, hence the p - 1 below. Letters inside text already taken are visited
    // too: "Y1X2" calls Read_Y(1), then Read_X(3), so X is "2" though Y holds "1X2".
    for (std::int32_t p = 1; p <= Run::Line_Len; ++p) {
        switch (Line[static_cast<std::size_t>(p - 1)]) {
        case 'X':
            Form.Read_X(p);
            break;
        case 'Y':
            Form.Read_Y(p);
            break;
        case 'Z':
            Form.Read_Z(p);
            break;
        }
    }
}

const ScanCase ScanCases[] = {
    {"PackedWordsStopAtTheNextAxisAndF", "G01X10.5Y-20Z3F200", "10.5", "-20", "3"},
    {"SpacedWords", "X10 Y20 Z30", "10", "20", "30"},
    {"ArcWordsJoinTheXText", "G02X5I2J3", "5I2J3", "unset", "unset"},
    {"YDoesNotStopAtX", "Y1X2", "2", "1X2", "unset"},
    {"ZDoesNotStopAtY", "Z5Y3", "unset", "3", "5Y3"},
    {"YStopsXAtOnce", "XY5", "", "5", "unset"},
    {"AnAxisLetterAtTheEndGivesAnEmptyText", "G0X", "", "unset", "unset"},
    {"TabAndCommentAreCopied", "X1\t(NOTE)", "1\t(NOTE)", "unset", "unset"},
    {"LowerCaseIsNoAxis", "x10y20z30", "unset", "unset", "unset"},
    {"ACommentAxisTakesTheParenthesis", "(PLANE X)", ")", "unset", "unset"},
    {"ZStopsAtSpaceAndF", "Z-1.5 F100", "unset", "unset", "-1.5"},
    {"OtherLettersAreCopied", "X1G2M3R4S5K6;", "1G2M3R4S5K6;", "unset", "unset"},
};

class Scanner : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scanner, CopiesTheTextAfterTheAxisLetter) {
    TForm1 Form;
    ScanLine(Form, GetParam().Line);
    EXPECT_EQ(Run::X_New, GetParam().X);
    EXPECT_EQ(Run::Y_New, GetParam().Y);
    EXPECT_EQ(Run::Z_New, GetParam().Z);
}

INSTANTIATE_TEST_SUITE_P(Read_Coordinate, Scanner, ::testing::ValuesIn(ScanCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Read_Coordinate, EachScannerSetsOnlyItsOwnAxis) {
    TForm1 Form;
    Run::Line_Text = "X1Y2Z3";
    Run::Line_Len = 6;
    Run::X_New = Run::Y_New = Run::Z_New = "old";
    // Position 3 is the Y; its text is the "2" at 4, ended by the Z at 5.
    Form.Read_Y(3);
    EXPECT_EQ(Run::X_New, "old");
    EXPECT_EQ(Run::Y_New, "2");
    EXPECT_EQ(Run::Z_New, "old");
}

TEST(Read_Coordinate, TheLineEndsAtLineLen) {
    TForm1 Form;
    Run::Line_Text = "X12345";
    // Shorter than the text on purpose: from the X at 1, only positions 2 and 3 remain, giving
    // "12".
    Run::Line_Len = 3;
    Form.Read_X(1);
    EXPECT_EQ(Run::X_New, "12");
}

} // namespace
