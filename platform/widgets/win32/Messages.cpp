#include "Messages.h"

#include "TApplication.h"
#include "TForm.h"
#include "TextWrap.h"
#include "TitleText.h"
#include "WideText.h"

#include <windows.h>

#include <utility>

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
    const auto Width = [Dc](const std::wstring& Part) {
        SIZE Size{};
        GetTextExtentPoint32W(Dc, Part.c_str(), static_cast<int>(Part.size()), &Size);
        return static_cast<int>(Size.cx);
    };
    const std::wstring Result = Wrapped(Wide(Text), (Area.right - Area.left) / 2, Width);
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

bool IsPathSeparator(char Character) {
    return Character == '\\' || Character == '/';
}

std::string LowerCase(const std::string& Text) {
    std::wstring Lower = Wide(Text);
    if (!Lower.empty())
        CharLowerBuffW(Lower.data(), static_cast<DWORD>(Lower.size()));
    return Utf8(Lower);
}

void ShowMessage(const std::string& Msg) {
    ShowBox(Msg, 0);
}

void ShowErrorBox(const std::string& Message) {
    ShowBox(ErrorBoxText(Message), MB_ICONSTOP);
}
