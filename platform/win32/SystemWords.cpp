/*
 * Lets the system allocate the message's buffer, copies the text out and frees it before trimming
 * and converting the copy.
 */
#include "SystemWords.h"

#include "WideText.h"

#include <windows.h>

std::string SystemWords(unsigned long Code) {
    wchar_t* Buffer = nullptr;
    const DWORD Length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    // When the call fails, Buffer stays null, from which no wstring may be built.
    std::wstring Text(Buffer ? Buffer : L"", Buffer ? Length : 0);
    LocalFree(Buffer);
    while (!Text.empty() && (Text.back() == L'\n' || Text.back() == L'\r' || Text.back() == L' '))
        Text.pop_back();
    return Utf8(Text);
}
