// The line buffer: how bytes become lines and lines bytes, what a failed
// allocation or a full list leaves. Where a file is read or written it is only
// the way in and out; the file rules are tests/platform/files/'s.

#include "Exceptions.h"
#include "MemoryFaults.h"
#include "TStrings.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines AllLines(const TStrings& List) {
    Lines Result;
    for (int I = 0; I < List.Count(); ++I)
        Result.emplace_back(List.Strings(I));
    return Result;
}

struct LoadCase {
    const char* Name;
    std::string Bytes;
    Lines Expected;
};

const std::string Long5000(5000, 'x');

const LoadCase LoadCases[] = {
    {"EmptyFile", "", {}},
    {"NoBreakAtEnd", "G0X1", {"G0X1"}},
    {"CrLf", "a\r\nb\r\n", {"a", "b"}},
    {"LoneLf", "a\nb\n", {"a", "b"}},
    {"LoneCr", "a\rb\r", {"a", "b"}},
    {"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
    {"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
    {"OneBreakAtEndAddsNothing", "a\r\n", {"a"}},
    {"TwoBreaksAtEndAddOne", "a\r\n\r\n", {"a", ""}},
    {"OnlyABreak", "\n", {""}},
    {"LeadingEmptyLines", "\n\nX1", {"", "", "X1"}},
    {"NulEndsContent", std::string("ab\0cd\nef", 8), {"ab"}},
    {"NulAfterBreak", std::string("ab\n\0cd", 6), {"ab"}},
    {"NulFirst", std::string("\0ab\n", 4), {}},
    {"EightBitBytesUnchanged", "\xcf\xf0\xee\n\xff\xfe\x80", {"\xcf\xf0\xee", "\xff\xfe\x80"}},
    {"TabsAndSpacesKept", " X1\t(A) \n", {" X1\t(A) "}},
    {"LongLineNeverSplit", Long5000 + "\nend", {Long5000, "end"}},
    {"CrLfThroughout", "G0\r\n\r\n" + Long5000 + "\r\nX1\r\n", {"G0", "", Long5000, "X1"}},
    {"CrLfThenLf", "a\r\nb\nc\r\n", {"a", "b", "c"}},
    {"CrLfThenNoBreakAtEnd", "a\r\nb", {"a", "b"}},
    {"NulAfterCrLf", std::string("ab\r\n\0cd\r\n", 9), {"ab"}},
};

class LoadRules : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadRules, FileBytesBecomeLines) {
    TempDir Dir;
    WriteBytes(Dir.File("in.cnc"), GetParam().Bytes);
    TStrings List;
    List.Add("previous content");
    List.LoadFromFile(Dir.File("in.cnc"));
    EXPECT_EQ(AllLines(List), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(TStrings, LoadRules, ::testing::ValuesIn(LoadCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TStrings, AddedLinesReadBackUnchangedAcrossShortAndLongLines) {
    // Lengths around the one-byte limit and beyond the read limit, over many
    // checkpoints, with empty lines between.
    Lines Added;
    for (int I = 0; I < 300; ++I) {
        std::size_t Length = (I * 37) % 600;
        if (I % 50 == 7)
            Length = 254 + I % 3;
        Added.push_back(std::string(Length, static_cast<char>('a' + I % 26)));
    }
    Added.push_back(std::string(70000, 'q'));
    Added.push_back("");
    Added.push_back("last");

    TStrings List;
    for (const auto& Line : Added)
        List.Add(Line);
    ASSERT_EQ(List.Count(), static_cast<int>(Added.size()));
    EXPECT_EQ(AllLines(List), Added);
}

// The run reads a line as its first 4,096 characters; the list keeps it whole.
TEST(TStrings, StringsCutReadsTheFirst4096Characters) {
    struct {
        std::size_t Length, Read;
    } const Cases[] = {{0, 0}, {1, 1}, {4095, 4095}, {4096, 4096}, {4097, 4096}, {70000, 4096}};
    TStrings List;
    for (const auto& Case : Cases)
        List.Add(std::string(Case.Length, 'c'));
    for (int I = 0; I < List.Count(); ++I) {
        const auto& Case = Cases[static_cast<std::size_t>(I)];
        EXPECT_EQ(List.StringsCut(I), std::string(Case.Read, 'c')) << Case.Length;
        EXPECT_EQ(List.Strings(I).size(), Case.Length) << "the list keeps the whole line";
    }
}

TEST(TStrings, AddingALineOfTheListItselfCopiesIt) {
    TStrings List;
    List.Add("G0X1");
    for (int I = 0; I < 1000; ++I) // enough to move the store as it grows
        List.Add(List.Strings(I));
    EXPECT_EQ(List.Count(), 1001);
    EXPECT_EQ(List.Strings(1000), "G0X1");
}

// An Add that fails at any of its requests for room, in the store or in the
// index, adds nothing: the lines before it read and save as they were.
TEST(TStrings, AnAddThatRunsOutOfMemoryAddsNothing) {
    Lines Added;
    for (int I = 0; I < 2000; ++I)
        Added.push_back(std::string(static_cast<std::size_t>(I * 37 % 300), 'a' + I % 26));
    TStrings List;
    std::string Saved;
    int Failed = 0;
    for (std::size_t N = 0; N < Added.size(); ++N) {
        for (int Granted = 0; List.Count() == static_cast<int>(N); ++Granted) {
            FailRoomRequestsAfter(Granted);
            try {
                List.Add(Added[N]);
            } catch (const std::bad_alloc&) {
                ++Failed;
                FailRoomRequestsAfter(std::nullopt);
                ASSERT_EQ(List.Count(), static_cast<int>(N));
                ASSERT_EQ(List.SavedSize(), Saved.size());
                if (N > 0) {
                    ASSERT_EQ(List.Strings(static_cast<int>(N - 1)), Added[N - 1]);
                }
            }
        }
        FailRoomRequestsAfter(std::nullopt);
        Saved += Added[N] + "\r\n";
    }
    EXPECT_GT(Failed, 20);
    EXPECT_EQ(AllLines(List), Added);
    TempDir Dir;
    List.SaveToFile(Dir.File("out.dxf"));
    EXPECT_EQ(ReadBytes(Dir.File("out.dxf")), Saved);
}

TEST(TStrings, ClearLeavesNoLine) {
    TStrings List;
    List.Add("a");
    List.Add("");
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    List.Add("b");
    EXPECT_EQ(AllLines(List), Lines{"b"});
}

// A list moved from holds no line, whether it was moved into a new list or
// over one with lines, and takes new lines as an empty list does.
TEST(TStrings, AMovedFromListIsEmpty) {
    TStrings List;
    List.Add("a");
    List.Add(Long5000);
    TStrings Built(std::move(List));
    TStrings Assigned;
    Assigned.Add("old");
    Assigned = std::move(Built);
    for (const TStrings* Empty : {&List, &Built}) {
        EXPECT_EQ(Empty->Count(), 0);
        EXPECT_EQ(Empty->SavedSize(), 0u);
        EXPECT_THROW(Empty->Strings(0), std::out_of_range);
    }
    EXPECT_EQ(AllLines(Assigned), (Lines{"a", Long5000}));
    List.Add("b");
    EXPECT_EQ(AllLines(List), Lines{"b"});
}

TEST(TStrings, SaveWritesEveryLineWithCrLfAndNoConversion) {
    TempDir Dir;
    TStrings List;
    const std::string Huge(3 << 20, 'h'); // larger than one write block
    for (const std::string& Line : {std::string("0"), std::string(""), std::string("\xd0\x9f\xff"),
                                    Huge, std::string(" 10"), std::string(5000, 'L')})
        List.Add(Line);
    List.SaveToFile(Dir.File("out.dxf"));
    EXPECT_EQ(ReadBytes(Dir.File("out.dxf")),
              "0\r\n\r\n\xd0\x9f\xff\r\n" + Huge + "\r\n 10\r\n" + std::string(5000, 'L') + "\r\n");
    EXPECT_EQ(List.SavedSize(), ReadBytes(Dir.File("out.dxf")).size());
    EXPECT_EQ(Dir.Entries(), Lines{"out.dxf"});
}

TEST(TStrings, SaveOfNoLineWritesAnEmptyFile) {
    TempDir Dir;
    WriteBytes(Dir.File("out.dxf"), "old content");
    TStrings().SaveToFile(Dir.File("out.dxf"));
    EXPECT_EQ(ReadBytes(Dir.File("out.dxf")), "");
}

TEST(TStrings, SavedFileLoadsBackAsTheSameLines) {
    TempDir Dir;
    TStrings List;
    for (const char* Line : {"SECTION", "", "  8", "0"})
        List.Add(Line);
    List.SaveToFile(Dir.File("round.dxf"));
    TStrings Loaded;
    Loaded.LoadFromFile(Dir.File("round.dxf"));
    EXPECT_EQ(AllLines(Loaded), AllLines(List));
}

TEST(TStrings, FailedLoadLeavesTheLinesAsTheyWere) {
    TempDir Dir;
    TStrings List;
    List.Add("kept 1");
    List.Add("kept 2");
    for (const std::string& Name : {Dir.File("missing.cnc"), Dir.Path().string()}) {
        EXPECT_THROW(List.LoadFromFile(Name), EFOpenError) << Name;
        EXPECT_EQ(AllLines(List), (Lines{"kept 1", "kept 2"})) << Name;
    }
}

// A list holds at most LineIndex::MaxCount lines (a small number in this test
// build): a program with more fails to load, and the list keeps its lines; an
// Add past the limit adds nothing.
TEST(TStrings, MoreLinesThanTheLimitAreRefused) {
    const std::size_t Limit = LineIndex::MaxCount;
    TempDir Dir;
    WriteBytes(Dir.File("full.cnc"), std::string(Limit, '\n'));
    WriteBytes(Dir.File("over.cnc"), std::string(Limit, '\n') + "X1");
    TStrings List;
    List.Add("kept");
    try {
        List.LoadFromFile(Dir.File("over.cnc"));
        ADD_FAILURE() << "a program of more lines than the limit was loaded";
    } catch (const std::length_error& Error) {
        EXPECT_STREQ(Error.what(), "Too many lines");
    }
    EXPECT_EQ(AllLines(List), Lines{"kept"});

    List.LoadFromFile(Dir.File("full.cnc"));
    ASSERT_EQ(List.Count(), static_cast<int>(Limit));
    EXPECT_THROW(List.Add("X1"), std::length_error);
    EXPECT_EQ(List.Count(), static_cast<int>(Limit));
    EXPECT_EQ(List.SavedSize(), 2 * Limit) << "nothing of the refused line is kept";
}

TEST(TStrings, ReadingOutsideTheListIsAnError) {
    TStrings List;
    List.Add("a");
    EXPECT_THROW(List.Strings(1), std::out_of_range);
    EXPECT_THROW(List.Strings(-1), std::out_of_range);
}

} // namespace
