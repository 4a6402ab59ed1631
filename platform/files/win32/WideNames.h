#pragma once

#include <string>

// Names are UTF-8 inside the program and UTF-16 at the system's edge: every
// call of the system takes its wide (W) form, so that a name never passes
// through the ANSI code page, which cannot hold most of the world's names.

// Text of UTF-8 in UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring WideText(const std::string& Text);

// Text of UTF-16 in UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8Text(const std::wstring& Text);

// A full path (GetFullPathNameW's) in the form that the system's calls take
// at any length: from MAX_PATH characters on, with the "\\?\" prefix
// ("\\?\UNC\" for a share), which lifts the limit of MAX_PATH whatever the
// program's manifest says. Messages name the path without it.
std::wstring SystemPath(const std::wstring& FullPath);
