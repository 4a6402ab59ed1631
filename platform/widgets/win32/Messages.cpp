#include "Messages.h"

#include "TApplication.h"
#include "TForm.h"
#include "WideText.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace {

// The window that a box belongs to: it is disabled while the box is open.
HWND Owner() {
    if (const HWND Active = GetActiveWindow())
        return Active;
    if (Application && Application->MainForm())
        return Application->MainForm()->Handle();
    return nullptr;
}

// The work area of the screen that shows Window, or of the main screen.
RECT ScreenArea(HWND Window) {
    MONITORINFO Monitor{};
    Monitor.cbSize = sizeof Monitor;
    GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTOPRIMARY), &Monitor);
    return Monitor.rcWork;
}

// The pieces of a text line that a break may follow: a word with the space
// after it, a folder of a path with its separator.
std::vector<std::wstring> Pieces(const std::wstring& Line) {
    std::vector<std::wstring> Result;
    std::wstring Piece;
    for (const wchar_t Character : Line) {
        Piece += Character;
        if (Character == L' ' || Character == L'\\' || Character == L'/') {
            Result.push_back(std::move(Piece));
            Piece.clear();
        }
    }
    if (!Piece.empty())
        Result.push_back(std::move(Piece));
    return Result;
}

// Text in lines no wider than MaxWidth pixels in the font selected into
// Dc: broken between words and after a path's separators first, and inside a
// word only where the word alone is wider, so that every character of a long
// path shows.
std::wstring Wrapped(HDC Dc, const std::wstring& Text, int MaxWidth) {
    const auto Width = [Dc](const std::wstring& Part) {
        SIZE Size{};
        GetTextExtentPoint32W(Dc, Part.c_str(), static_cast<int>(Part.size()), &Size);
        return static_cast<int>(Size.cx);
    };
    std::wstring Result;
    const auto Emit = [&Result](std::wstring Line) {
        while (!Line.empty() && Line.back() == L' ')
            Line.pop_back();
        if (!Result.empty())
            Result += L'\n';
        Result += Line;
    };
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = Text.find(L'\n', Start);
        std::wstring Line;
        for (std::wstring Piece : Pieces(Text.substr(Start, End - Start))) {
            if (Width(Line + Piece) <= MaxWidth) {
                Line += Piece;
                continue;
            }
            if (!Line.empty())
                Emit(std::exchange(Line, {}));
            while (Piece.size() > 1 && Width(Piece) > MaxWidth) {
                std::size_t Fits = 1;
                while (Fits < Piece.size() && Width(Piece.substr(0, Fits + 1)) <= MaxWidth)
                    ++Fits;
                Emit(Piece.substr(0, Fits));
                Piece.erase(0, Fits);
            }
            Line = Piece;
        }
        Emit(Line);
        if (End == std::wstring::npos)
            return Result;
        Start = End + 1;
    }
}

// The text of a box wrapped to at most half the width of the screen, in the
// font that the system's boxes write in.
std::wstring BoxText(HWND Window, const std::string& Text) {
    const RECT Area = ScreenArea(Window);
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof Metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0);
    HFONT Font = CreateFontIndirectW(&Metrics.lfMessageFont);
    HDC Dc = GetDC(nullptr);
    HGDIOBJ Was = SelectObject(Dc, Font);
    const std::wstring Result = Wrapped(Dc, Wide(Text), (Area.right - Area.left) / 2);
    SelectObject(Dc, Was);
    ReleaseDC(nullptr, Dc);
    DeleteObject(Font);
    return Result;
}

// Moves the box that is about to be shown to the centre of its screen.
HHOOK Centring = nullptr;
LRESULT CALLBACK CentreBox(int Code, WPARAM WParam, LPARAM LParam) {
    if (Code == HCBT_ACTIVATE) {
        const HWND Box = reinterpret_cast<HWND>(WParam);
        RECT Frame;
        GetWindowRect(Box, &Frame);
        const RECT Area = ScreenArea(Box);
        const int Width = Frame.right - Frame.left;
        const int Height = Frame.bottom - Frame.top;
        SetWindowPos(Box, nullptr, Area.left + (Area.right - Area.left - Width) / 2,
                     Area.top + (Area.bottom - Area.top - Height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        UnhookWindowsHookEx(std::exchange(Centring, nullptr));
        return 0;
    }
    return CallNextHookEx(nullptr, Code, WParam, LParam);
}

// A modal box of the system's, centred on the screen, with one OK button
// that Enter and Esc press; returns once it is dismissed.
void ShowBox(const std::string& Text, UINT Icon) {
    const HWND Window = Owner();
    const std::wstring Caption = Wide(Application ? Application->Title() : std::string());
    const std::wstring Shown = BoxText(Window, Text);
    Centring = SetWindowsHookExW(WH_CBT, CentreBox, nullptr, GetCurrentThreadId());
    MessageBoxW(Window, Shown.c_str(), Caption.c_str(), MB_OK | Icon);
    if (Centring)
        UnhookWindowsHookEx(std::exchange(Centring, nullptr));
}

} // namespace

std::string ApplicationTitleFor(const std::string& ExecutablePath) {
    std::wstring Name = Wide(ExecutablePath);
    Name.erase(0, Name.find_last_of(L"\\/") + 1);
    Name = Name.substr(0, Name.find(L'.'));
    if (Name.size() > 1)
        CharLowerBuffW(Name.data() + 1, static_cast<DWORD>(Name.size() - 1));
    return Utf8(Name);
}

void ShowMessage(const std::string& Msg) {
    ShowBox(Msg, 0);
}

void ShowErrorBox(const std::string& Message) {
    ShowBox(ErrorBoxText(Message), MB_ICONSTOP);
}
