#pragma once

#include <string>

// The system's own words for a Windows error code (GetLastError, or an
// HRESULT), such as "Access denied.", from FormatMessageW in the user's
// language, as UTF-8, with the system's full stop and without its line
// break; empty where the system has no words for the code.
std::string SystemWords(unsigned long Code);
