// Texts between the program's UTF-8 and the system's UTF-16: a name comes
// through whole, and a name that UTF-8 cannot carry is known as such, so that
// the file dialog refuses it instead of handing over another file's name.

#include "WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* Name;
    std::wstring Text;
    bool Whole;
};

const Case Cases[] = {
    {"Latin", L"C:\\jobs\\part.cnc", true},
    {"Cyrillic", L"\u0434\u0435\u0442\u0430\u043b\u044c.cnc", true},
    {"Chinese", L"\u96f6\u4ef6.cnc", true},
    {"PairedSurrogates", L"part\xD83D\xDE00.cnc", true},
    {"Empty", L"", true},
    {"LoneHighSurrogate", L"part\xD800.cnc", false},
    {"HighSurrogateAtTheEnd", L"part\xD800", false},
    {"LoneLowSurrogate", L"part\xDC00.cnc", false},
    {"SurrogatesInTheWrongOrder", L"\xDE00\xD83D", false},
};

class Names : public ::testing::TestWithParam<Case> {};

TEST_P(Names, AWholeNameGoesToUtf8AndBackUnchanged) {
    const Case& Name = GetParam();
    EXPECT_EQ(IsWholeUnicode(Name.Text), Name.Whole);
    EXPECT_EQ(Wide(Utf8(Name.Text)) == Name.Text, Name.Whole);
}

INSTANTIATE_TEST_SUITE_P(WideText, Names, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
