// The text that a call of the system writes into a buffer that grows until it
// fits, and the system's words for an error code: written once for the file
// layer and the widgets (platform/win32/).

#include "SystemText.h"
#include "SystemWords.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A call of the system that writes Text, answering as Answer says: the
// length of what it wrote, the size that it needs, or only that it cut.
enum class Answer { NeededSize, CutOnly, Fails };

struct Case {
    const char* Name;
    std::size_t Length;
    Answer Kind;
    std::size_t Expected;
};

const Case Cases[] = {
    {"Short", 12, Answer::NeededSize, 12},
    {"JustBelowTheFirstBuffer", MAX_PATH - 1, Answer::NeededSize, MAX_PATH - 1},
    {"TheFirstBufferExactly", MAX_PATH, Answer::NeededSize, MAX_PATH},
    {"Long", 40000, Answer::NeededSize, 40000},
    {"LongFromACallThatOnlyCuts", 40000, Answer::CutOnly, 40000},
    {"ExactlyTwiceTheFirstBufferFromACallThatOnlyCuts", 2 * MAX_PATH, Answer::CutOnly,
     2 * MAX_PATH},
    {"AFailedCall", 12, Answer::Fails, 0},
};

class Buffers : public ::testing::TestWithParam<Case> {};

TEST_P(Buffers, TheTextComesWholeAtAnyLength) {
    const Case& Row = GetParam();
    std::wstring Text(Row.Length, L'x');
    for (std::size_t I = 0; I < Text.size(); I += 7)
        Text[I] = static_cast<wchar_t>(L'a' + I % 26);
    int Calls = 0;
    const std::wstring Got = SystemText([&](wchar_t* Buffer, DWORD Size) -> DWORD {
        ++Calls;
        if (Row.Kind == Answer::Fails)
            return 0;
        if (Text.size() + 1 > Size) {
            // Like GetModuleFileNameW, a call that cuts fills the buffer.
            if (Row.Kind == Answer::CutOnly) {
                Text.copy(Buffer, Size - 1);
                Buffer[Size - 1] = L'\0';
                return Size;
            }
            return static_cast<DWORD>(Text.size() + 1);
        }
        Text.copy(Buffer, Text.size());
        Buffer[Text.size()] = L'\0';
        return static_cast<DWORD>(Text.size());
    });
    EXPECT_EQ(Got.size(), Row.Expected);
    if (Row.Kind != Answer::Fails) {
        EXPECT_EQ(Got, Text);
    }
    EXPECT_LE(Calls, Row.Kind == Answer::NeededSize ? 2 : 10) << "the buffer grows by leaps";
}

INSTANTIATE_TEST_SUITE_P(SystemText, Buffers, ::testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SystemWords, AreTheSystemsWordsWithoutTheirLineBreak) {
    for (const unsigned long Code :
         {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NO_UNICODE_TRANSLATION}) {
        const std::string Words = SystemWords(Code);
        ASSERT_FALSE(Words.empty()) << Code;
        EXPECT_NE(Words.back(), '\n') << Code;
        EXPECT_NE(Words.back(), '\r') << Code;
        EXPECT_NE(Words.back(), ' ') << Code;
    }
    EXPECT_EQ(SystemWords(0xE0001234), "") << "a code that the system has no words for";
}

} // namespace
