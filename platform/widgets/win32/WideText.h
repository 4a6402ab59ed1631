#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; the system's calls take UTF-16. Every text
// of the window crosses between them here, never through the ANSI code
// page, so that a Cyrillic or Chinese path comes through whole. The file
// layer, below the widgets, makes the same crossing for names with its own
// two functions (platform/files/win32/WideNames.h).

// Text as UTF-16; a byte that is no part of a well-formed UTF-8 sequence
// becomes U+FFFD.
std::wstring Wide(std::string_view Text);

// Text as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view Text);

// Whether Text is whole UTF-16: every high surrogate followed by a low one,
// and no low one without its high one. Only such a text goes to UTF-8 and
// back unchanged.
bool IsWholeUnicode(std::wstring_view Text);
