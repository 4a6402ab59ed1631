// How the Win32 boxes wrap their text (TextWrap.h): at spaces and after a
// path's separators first, inside a word only where it must, every character
// kept and no line wider than the box.

#include "TextWrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every character ten pixels wide.
int Width(const std::wstring& Text) {
    return static_cast<int>(Text.size()) * 10;
}

struct Case {
    const char* Name;
    std::wstring Text;
    int MaxWidth;
    std::wstring Lines;
};

const Case Cases[] = {
    {"FitsOnOneLine", L"Done", 100, L"Done"},
    {"BreaksBetweenWordsWithoutTheSpaceAtTheEnd", L"one two three", 60, L"one\ntwo\nthree"},
    {"AWordAsWideAsTheBoxKeepsItsSpaceOffTheNextLine", L"one two three", 70, L"one two\nthree"},
    {"BreaksAfterABackslash", L"C:\\jobs\\parts\\p.cnc", 80, L"C:\\jobs\\\nparts\\\np.cnc"},
    {"BreaksAfterASlash", L"/home/a", 60, L"/home/\na"},
    {"BreaksInsideAWordWiderThanTheBox", L"abcdefghij", 40, L"abcd\nefgh\nij"},
    {"ALongFolderGoesOnALineOfItsOwn", L"Cannot open C:\\abcdefghijkl\\x", 60,
     L"Cannot\nopen\nC:\\\nabcdef\nghijkl\n\\x"},
    {"KeepsTheTextsOwnLineBreaks", L"first\nsecond line", 200, L"first\nsecond line"},
    {"KeepsAnEmptyLine", L"a\n\nb", 200, L"a\n\nb"},
    {"Empty", L"", 100, L""},
};

class Wrapping : public ::testing::TestWithParam<Case> {};

TEST_P(Wrapping, BreaksWhereItMayAndKeepsEveryCharacter) {
    const Case& Row = GetParam();
    const std::wstring Shown = Wrapped(Row.Text, Row.MaxWidth, Width);
    EXPECT_EQ(Shown, Row.Lines);
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = Shown.find(L'\n', Start);
        EXPECT_LE(Width(Shown.substr(Start, End - Start)), Row.MaxWidth);
        if (End == std::wstring::npos)
            break;
        Start = End + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(TextWrap, Wrapping, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A path of 400 characters in a box 300 pixels wide: nothing of it is lost.
TEST(TextWrap, EveryCharacterOfALongPathShows) {
    const std::wstring Path = L"C:\\Users\\machinist\\" + std::wstring(400, L'n') + L"\\part.cnc";
    std::wstring Joined = Wrapped(Path, 300, Width);
    std::erase(Joined, L'\n');
    EXPECT_EQ(Joined, Path);
}

} // namespace
