#pragma once

#include <string>

#include <windows.h>

// The text that a call of the system writes into the buffer it is given:
// Fill(Buffer, Size) returns the text's length, or where the buffer is too
// small the size that it needs (its closing null counted, so more than
// Size), or Size itself where the call only says that it cut the text
// (GetModuleFileNameW), or 0 when the call fails, for which the text is
// empty. The buffer grows until it holds the text: to the size needed, or
// twice as large where the call does not say.
template <class Filler> std::wstring SystemText(Filler Fill) {
    std::wstring Text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length = Fill(Text.data(), static_cast<DWORD>(Text.size()));
        if (Length == 0)
            return {};
        if (Length < Text.size()) {
            Text.resize(Length);
            return Text;
        }
        Text.resize(Length == Text.size() ? 2 * Text.size() : Length);
    }
}
