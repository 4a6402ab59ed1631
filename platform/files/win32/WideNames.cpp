/*
 * Converts names between UTF-8 and UTF-16 and brings paths into the form that the system's calls
 * take.
 */
#include "WideNames.h"

#include "WideText.h"

#include <windows.h>

std::wstring WideText(const std::string& Text) {
    return Wide(Text);
}

std::string Utf8Text(const std::wstring& Text) {
    return Utf8(Text);
}

std::wstring SystemPath(const std::wstring& FullPath) {
    if (FullPath.size() < MAX_PATH || FullPath.rfind(L"\\\\?\\", 0) == 0)
        return FullPath;
    // Tested after the "\\?\" prefix, which also begins with two backslashes; \\srv\a becomes
    // \\?\UNC\srv\a.
    if (FullPath.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + FullPath.substr(2);
    return L"\\\\?\\" + FullPath;
}

std::wstring SystemFullPath(const std::wstring& Name) {
    return SystemText([&Name](wchar_t* Buffer, DWORD Size) {
        return ::GetFullPathNameW(Name.c_str(), Size, Buffer, nullptr);
    });
}
