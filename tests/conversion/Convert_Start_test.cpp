// The run: the golden G-code and DXF pairs of tests/data/ byte for byte, the
// coordinate scanners' rule, the gauge's steps, and what a failed save leaves
// of the document and of the state that the next run starts from.

#include "ConversionModel.h"
#include "ConversionState.h"
#include "Exceptions.h"
#include "FormTesting.h"
#include "Run.h"
#include "TApplication.h"
#include "TForm1.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include "FileError.h"

#include <windows.h>
#endif

namespace {

const std::string Completion_Message = "Процесс завершен успешно";

// The error box's text for a run before any file was chosen: the save of
// the empty name fails with the system's reason for a path that leads nowhere.
#ifdef _WIN32
const std::string Empty_Name_Error =
    "Cannot create file \"\". " + ReasonText(SystemError(ERROR_PATH_NOT_FOUND));
#else
const std::string Empty_Name_Error = "Cannot create file \"\". No such file or directory.";
#endif

// A shown main window with the conversion state as the program starts it.
class ConvertStart : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionState();
        Run::Dxf_File = Dir.File("part+3D.dxf");
        ASSERT_TRUE(ShowAndWait(Form));
    }

    void Load(const std::vector<std::string>& Lines) {
        Form.G_kod->Lines.Clear();
        for (const auto& Line : Lines)
            Form.G_kod->Lines.Add(Line);
    }

    TempDir Dir;
    TForm1 Form;
};

class GoldenPairs : public ConvertStart, public ::testing::WithParamInterface<const char*> {};

TEST_P(GoldenPairs, TheDxfFileIsTheExpectedOneByteForByte) {
    const std::string Name = GetParam();
    Form.G_kod->Lines.LoadFromFile(DataFile(Name + ".cnc"));
    BoxAnswerer Boxes;
    Form.Convert_StartClick(&Form);

    EXPECT_EQ(ReadBytes(Run::Dxf_File), ReadBytes(DataFile(Name + ".dxf")));
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    EXPECT_EQ(Boxes.Seen()[0].Text, Completion_Message);
    EXPECT_EQ(Boxes.Seen()[0].Title, Application->Title());
    EXPECT_FALSE(Boxes.Seen()[0].HasIcon);
    EXPECT_EQ(Boxes.Seen()[0].Buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(StillShown(Form)) << "the window closes after the completion box";
}

INSTANTIATE_TEST_SUITE_P(Convert_Start, GoldenPairs,
                         ::testing::Values("four_lines", "empty", "one_line", "first_line_only",
                                           "scanner_walk", "leading_lines"));

struct ScanCase {
    const char* Name;
    std::vector<std::string> Program;
    std::string X, Y, Z; // the end of the last LINE
};

void PrintTo(const ScanCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// A number as long as a line can be: "1." and 4,093 zeros once the line is cut.
const std::string Long4096 = "X1." + std::string(5000, '0');
// 10^308 has 309 digits and fits in a double; 10^309 and 1.8 x 10^308 do not.
const std::string Ten308 = "1" + std::string(308, '0');
const std::string Ten309 = "1" + std::string(309, '0');
const std::string Largest = "17976931348623157" + std::string(292, '0');
const std::string Over = "18" + std::string(307, '0');
// 4,000 digits that a double holds: leading zeros do not count.
const std::string LongZeros = std::string(3990, '0') + "12.5000000";

const ScanCase ScanCases[] = {
    {"PackedWordsStopAtTheNextAxisAndF", {"%", "G01X10.5Y-20Z3F200"}, "10.5", "-20", "3"},
    {"SpacedWords", {"%", "X10 Y20 Z30"}, "10", "20", "30"},
    {"ArcWordsAfterANumberAreLeftOut", {"%", "G02X5I2J3"}, "5", "0.000", "0.000"},
    {"ArcWithoutSpaces", {"%", "G2X10Y20I5J0"}, "10", "20", "0.000"},
    {"YEndsAtX", {"%", "Y1X2"}, "2", "1", "0.000"},
    {"ZEndsAtY", {"%", "Z5Y3"}, "0.000", "3", "5"},
    {"AnEmptyWordKeepsTheAxis", {"%", "X1Y2", "XY5"}, "1", "5", "0.000"},
    {"AnAxisLetterAtTheEndKeepsTheAxis", {"%", "X1", "G0X"}, "1", "0.000", "0.000"},
    {"TabAndCommentAreLeftOut", {"%", "X1\t(NOTE)"}, "1", "0.000", "0.000"},
    {"LowerCaseIsNoAxis", {"%", "X1", "x10y20z30"}, "1", "0.000", "0.000"},
    {"ACommentAxisWithoutANumberKeepsTheAxis", {"%", "(PLANE X)"}, "0.000", "0.000", "0.000"},
    {"ZStopsAtSpaceAndF", {"%", "Z-1.5 F100"}, "0.000", "0.000", "-1.5"},
    {"OtherLettersAreLeftOut", {"%", "X1G2M3R4S5K6;"}, "1", "0.000", "0.000"},
    {"EachAxisKeepsItsTextUntilItsOwnWord", {"%", "X1Y2Z3", "Y4"}, "1", "4", "3"},
    {"TheNumberEndsWhereTheLineIsCutAt4096",
     {"%", Long4096},
     "1." + std::string(4093, '0'),
     "0.000",
     "0.000"},

    // Programs from CAM systems, slicers and controllers.
    {"CamToolComment", {"%", "X1Y2Z3", "(T1 D=2.65 CR=0 - ZMIN=-13.3)"}, "1", "2", "3"},
    {"SlicerComment", {"%", "X1Y2Z3", ";TYPE:WALL-OUTER"}, "1", "2", "3"},
    {"Checksum", {"%", "N3 G1 X1 Y3.0*30"}, "1", "3.0", "0.000"},
    {"RotaryAxisGluedOn", {"%", "G0 Z0A0"}, "0.000", "0.000", "0"},
    {"Expression", {"%", "Z3", "G1 Z[#<zscale>*10.]"}, "0.000", "0.000", "3"},
    {"SpaceAfterTheLetter", {"%", "X7", "X 10"}, "7", "0.000", "0.000"},
    {"NoExponent", {"%", "X10E05"}, "10", "0.000", "0.000"},

    // The number's characters as they stand.
    {"TrailingPoint", {"%", "X10."}, "10.", "0.000", "0.000"},
    {"LeadingPointAndSign", {"%", "X-.5"}, "-.5", "0.000", "0.000"},
    {"PlusSign", {"%", "X+5"}, "+5", "0.000", "0.000"},
    {"LeadingZeros", {"%", "X007"}, "007", "0.000", "0.000"},
    {"ASecondPointEndsTheNumber", {"%", "X1.2.3"}, "1.2", "0.000", "0.000"},
    {"FourThousandDigitsThatFit", {"%", "X" + LongZeros}, LongZeros, "0.000", "0.000"},
    {"TheLargestNumbers",
     {"%", "X" + Ten308 + "Y-" + Largest + ".9"},
     Ten308,
     "-" + Largest + ".9",
     "0.000"},

    // Words that start with no number, or with one that is not finite.
    {"SignAlone", {"%", "X1", "X-"}, "1", "0.000", "0.000"},
    {"PlusAlone", {"%", "X1", "X+Y2"}, "1", "2", "0.000"},
    {"PointAlone", {"%", "X1", "X."}, "1", "0.000", "0.000"},
    {"SignAndPoint", {"%", "X1", "X-.Y2"}, "1", "2", "0.000"},
    {"Overflow", {"%", "X1Y2", "X" + Ten309 + "Y-" + Over}, "1", "2", "0.000"},

    // A number ends before each stop character of its word.
    {"XBeforeY", {"%", "X7Y"}, "7", "0.000", "0.000"},
    {"XBeforeZ", {"%", "X7Z"}, "7", "0.000", "0.000"},
    {"XBeforeF", {"%", "X7F1"}, "7", "0.000", "0.000"},
    {"XBeforeSpace", {"%", "X7 1"}, "7", "0.000", "0.000"},
    {"YBeforeZ", {"%", "Y7Z"}, "0.000", "7", "0.000"},
    {"YBeforeF", {"%", "Y7F1"}, "0.000", "7", "0.000"},
    {"YBeforeSpace", {"%", "Y7 1"}, "0.000", "7", "0.000"},
    {"ZBeforeF", {"%", "Z7F1"}, "0.000", "0.000", "7"},
    {"ZBeforeSpace", {"%", "Z7 1"}, "0.000", "0.000", "7"},
};

class Scanners : public ConvertStart, public ::testing::WithParamInterface<ScanCase> {};

// The numbers that the scanners take from a line are the end point of its LINE.
TEST_P(Scanners, TakeTheNumberThatTheWordStartsWith) {
    Load(GetParam().Program);
    BoxAnswerer Boxes;
    Form.Convert_StartClick(&Form);
    const TStrings& Dxf = Form.DXF_3D->Lines;
    const int End = Dxf.Count() - 3 - 16; // the last LINE
    ASSERT_GE(End, 23);
    EXPECT_EQ(Dxf.Strings(End + 10), GetParam().X);
    EXPECT_EQ(Dxf.Strings(End + 12), GetParam().Y);
    EXPECT_EQ(Dxf.Strings(End + 14), GetParam().Z);
}

INSTANTIATE_TEST_SUITE_P(Convert_Start, Scanners, ::testing::ValuesIn(ScanCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Lines packed with axis letters, signs, points and digits: the drawing holds
// what the plain statement of the rule gives.
TEST_F(ConvertStart, LetterPackedLinesGiveWhatTheScannerRuleGives) {
    std::vector<std::string> Lines = {
        "%",
        std::string(4096, 'X'),
        std::string(5000, 'Y'),
        "XXXX5",
        "XYXYXY1",
        "ZZZ YYY XXX",
        "YXYXYXZF1",
        "Z5Y3X2Z1X",
        "XX1 XX2 X",
        "ZYZYZYZ",
        "XZXZ9XZ",
    };
    std::string Mixed; // 4,000 characters of the letters, the stops and digits
    for (int I = 0; I < 4000; ++I)
        Mixed += "XYZF 1XX.YZ-ZX+"[(I * 7 + I / 13) % 15];
    Lines.push_back(Mixed);
    Lines.push_back(std::string(3000, 'X') + "Y" + std::string(2000, 'X'));
    Load(Lines);
    BoxAnswerer Boxes;
    Form.Convert_StartClick(&Form);

    const std::vector<LineCoordinates> Expected = ModelConversion(Lines);
    const TStrings& Dxf = Form.DXF_3D->Lines;
    ASSERT_EQ(Dxf.Count(), static_cast<int>(26 + 16 * Expected.size()));
    for (std::size_t Entity = 0; Entity < Expected.size(); ++Entity)
        for (std::size_t Value = 0; Value < 6; ++Value)
            EXPECT_EQ(Dxf.Strings(static_cast<int>(23 + 16 * Entity + 4 + 2 * Value)),
                      Expected[Entity][Value])
                << "LINE " << Entity << ", coordinate " << Value;
}

TEST_F(ConvertStart, TheGaugeShowsEachWholePercentageAfterEachLine) {
    Load({"%", "G0X1", "X2", "X3", "X4", "X5", "X6", "X7"});
    GaugePaints Paints(*Form.Gauge1);
    BoxAnswerer Boxes;

    Form.Convert_StartClick(&Form);

    EXPECT_EQ(Paints.Painted(), (std::vector<int>{25, 38, 50, 62, 75, 88, 100}));
}

TEST_F(ConvertStart, AFailedSaveStopsTheRunKeepsTheDocumentAndCoordFound) {
    Load({"%", "G0X1Y2Z3"});
    Run::Dxf_File = Dir.File("missing/part+3D.dxf");
    BoxAnswerer Boxes;
    EXPECT_THROW(Form.Convert_StartClick(&Form), EFCreateError);
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 26 + 16);
    EXPECT_EQ(Form.DXF_3D->Lines.Strings(Form.DXF_3D->Lines.Count() - 1), "EOF");
    EXPECT_TRUE(Boxes.Seen().empty()) << "no completion box";
    EXPECT_TRUE(StillShown(Form));
    EXPECT_EQ(Run::Coord_Found, 1);

    // The next run starts with Coord_Found as the failed run left it: a line
    // without coordinates writes a LINE at once.
    Load({"%", "M05"});
    Run::Dxf_File = Dir.File("part+3D.dxf");
    Form.Convert_StartClick(&Form);
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 26 + 16);
    EXPECT_EQ(Form.DXF_3D->Lines.Strings(23), "LINE");
    EXPECT_EQ(Form.DXF_3D->Lines.Strings(27), "0.000") << "each run starts at 0.000";
}

TEST_F(ConvertStart, ConvertBeforeAnyFileIsChosenShowsTheCreateErrorAndTheWindowStays) {
    Run::Dxf_File.clear();
    BoxAnswerer Boxes;
    Press(*Form.Convert_Start);
    ASSERT_EQ(Boxes.Seen().size(), 1u);
    EXPECT_EQ(Boxes.Seen()[0].Text, Empty_Name_Error);
    EXPECT_EQ(Boxes.Seen()[0].Title, Application->Title());
    EXPECT_TRUE(Boxes.Seen()[0].HasIcon);
    EXPECT_EQ(Boxes.Seen()[0].Buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(StillShown(Form));
    EXPECT_EQ(Form.DXF_3D->Lines.Count(), 26);
}

} // namespace
