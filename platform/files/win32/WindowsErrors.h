#pragma once

#include <string>

// The system's own words for a Windows error code (GetLastError), such as
// "Access denied.", from FormatMessageW in the user's language, as UTF-8:
// the reason that an error's message gives, with the system's full stop and
// without its line break.
std::string WindowsErrorText(unsigned long Error);
