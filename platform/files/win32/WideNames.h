#pragma once

#include <string>

#include <windows.h>

// Names are UTF-8 inside the program and UTF-16 at the system's edge: every
// call of the system takes its wide (W) form, so that a name never passes
// through the ANSI code page, which cannot hold most of the world's names.
// The widgets make the same crossing for their texts with their own two
// functions (platform/widgets/win32/WideText.h): the layers share no
// internals, and the includes follow the map's arrows.

// Text of UTF-8 in UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring WideText(const std::string& Text);

// Text of UTF-16 in UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8Text(const std::wstring& Text);

// A full path (GetFullPathNameW's) in the form that the system's calls take
// at any length: from MAX_PATH characters on, with the "\\?\" prefix
// ("\\?\UNC\" for a share), which lifts the limit of MAX_PATH whatever the
// program's manifest says. Messages name the path without it.
std::wstring SystemPath(const std::wstring& FullPath);

// The text that a call of the system writes into the buffer it is given:
// Fill(Buffer, Size) returns the text's length, or where the buffer is too
// small the size that it needs (its closing null counted), or 0 when the
// call fails, for which the text is empty. The buffer grows until it holds it.
template <class Filler> std::wstring SystemText(Filler Fill) {
    std::wstring Text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length = Fill(Text.data(), static_cast<DWORD>(Text.size()));
        if (Length == 0)
            return {};
        const bool Whole = Length < Text.size();
        Text.resize(Length);
        if (Whole)
            return Text;
    }
}

// Name made absolute against the current folder, "." and ".." resolved, as
// the system would open it (GetFullPathNameW); empty when it cannot be.
std::wstring SystemFullPath(const std::wstring& Name);
