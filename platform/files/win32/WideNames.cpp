#include "WideNames.h"

#include <climits>

#include <windows.h>

std::wstring WideText(const std::string& Text) {
    if (Text.empty() || Text.size() > INT_MAX)
        return {};
    const int Size = static_cast<int>(Text.size());
    const int Length = ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, nullptr, 0);
    std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, Wide.data(), Length);
    return Wide;
}

std::string Utf8Text(const std::wstring& Text) {
    if (Text.empty() || Text.size() > INT_MAX)
        return {};
    const int Size = static_cast<int>(Text.size());
    const int Length =
        ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, nullptr, 0, nullptr, nullptr);
    std::string Narrow(static_cast<std::size_t>(Length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text.data(), Size, Narrow.data(), Length, nullptr, nullptr);
    return Narrow;
}

std::wstring SystemPath(const std::wstring& FullPath) {
    if (FullPath.size() < MAX_PATH || FullPath.rfind(L"\\\\?\\", 0) == 0)
        return FullPath;
    if (FullPath.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + FullPath.substr(2);
    return L"\\\\?\\" + FullPath;
}

std::wstring SystemFullPath(const std::wstring& Name) {
    return SystemText([&Name](wchar_t* Buffer, DWORD Size) {
        return ::GetFullPathNameW(Name.c_str(), Size, Buffer, nullptr);
    });
}
