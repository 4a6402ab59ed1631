#pragma once

#include <string>

// What each system supplies to the rule of the application's title
// (ApplicationTitleFor, MessageTexts.cpp), in qt/Messages.cpp and
// win32/Messages.cpp.

// Whether Character separates the folders of an executable's path: "/" on
// Linux, "\" and "/" on Windows.
bool IsPathSeparator(char Character);

// Text in lower case by the system's rules for every script; UTF-8.
std::string LowerCase(const std::string& Text);
