/*
 * Each conversion calls the system twice, first to measure the result and then to fill a string of
 * that size; the surrogate check needs no call and walks the units itself.
 */
#include "WideText.h"

#include <climits>

#include <windows.h>

std::wstring Wide(std::string_view Text) {
    if (Text.empty() || Text.size() > INT_MAX)
        return {};
    const int Size = static_cast<int>(Text.size());
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, nullptr, 0);
    // Size is passed explicitly, so Length counts no closing null: the two bytes C3 A9 give 1.
    std::wstring Result(static_cast<std::size_t>(Length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, Result.data(), Length);
    return Result;
}

std::string Utf8(std::wstring_view Text) {
    if (Text.empty() || Text.size() > INT_MAX)
        return {};
    const int Size = static_cast<int>(Text.size());
    const int Length =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<std::size_t>(Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Result.data(), Length, nullptr, nullptr);
    return Result;
}

bool IsWholeUnicode(std::wstring_view Text) {
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const wchar_t Unit = Text[I];
        // A low surrogate met here is unpaired, because the step below skips the second half of
        // each pair: D83D DE00 passes, DE00 alone fails.
        if (Unit >= 0xDC00 && Unit <= 0xDFFF)
            return false;
        if (Unit >= 0xD800 && Unit <= 0xDBFF) {
            if (I + 1 == Text.size() || Text[I + 1] < 0xDC00 || Text[I + 1] > 0xDFFF)
                return false;
            ++I;
        }
    }
    return true;
}
