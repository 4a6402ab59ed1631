#pragma once

#include "SystemText.h"

#include <string>

#include <windows.h>

// Names are UTF-8 inside the program and UTF-16 at the system's edge: every
// call of the system takes its wide (W) form, so that a name never passes
// through the ANSI code page, which cannot hold most of the world's names.
// The crossing itself, and the buffer that grows until the system's text
// fits (SystemText), are written once for the file layer and the widgets, in
// platform/win32/.

// Text of UTF-8 in UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring WideText(const std::string& Text);

// Text of UTF-16 in UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8Text(const std::wstring& Text);

// A full path (GetFullPathNameW's) in the form that the system's calls take
// at any length: from MAX_PATH characters on, with the "\\?\" prefix
// ("\\?\UNC\" for a share), which lifts the limit of MAX_PATH whatever the
// program's manifest says. Messages name the path without it.
std::wstring SystemPath(const std::wstring& FullPath);

// Name made absolute against the current folder, "." and ".." resolved, as
// the system would open it (GetFullPathNameW); empty when it cannot be.
std::wstring SystemFullPath(const std::wstring& Name);
