#include "FileNames.h"

#include "WideNames.h"

#include <windows.h>

// The system makes the name absolute against the current folder and resolves
// "." and ".." as it would open it, in UTF-16, so that every name reaches it
// unchanged.
std::string ExpandFileName(const std::string& FileName) {
    if (FileName.empty())
        return FileName;
    const std::wstring Name = WideText(FileName);
    std::wstring Full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length =
            ::GetFullPathNameW(Name.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
        if (Length == 0)
            return FileName;
        if (Length < Full.size()) {
            Full.resize(Length);
            return Utf8Text(Full);
        }
        Full.resize(Length);
    }
}
