#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; the system's calls take UTF-16. Every text
// crosses between them here, the file layer's names and the window's texts
// alike, never through the ANSI code page, so that a Cyrillic or Chinese
// path comes through whole.

// Text as UTF-16; a byte that is no part of a well-formed UTF-8 sequence
// becomes U+FFFD. A text longer than the system's calls can count is empty.
std::wstring Wide(std::string_view Text);

// Text as UTF-8; a lone surrogate becomes U+FFFD. A text longer than the
// system's calls can count is empty.
std::string Utf8(std::wstring_view Text);

// Whether Text is whole UTF-16: every high surrogate followed by a low one,
// and no low one without its high one. Only such a text goes to UTF-8 and
// back unchanged.
bool IsWholeUnicode(std::wstring_view Text);
