/*
 * Sets up the process for its windows, runs the message loop and takes everything down in reverse.
 * Run offers each message first to PressFocusedButton, then to the dialog manager, and dispatches
 * it only if neither took it.
 */
#include "TApplication.h"

#include "FocusedButton.h"
#include "Messages.h"
#include "SystemText.h"
#include "TForm.h"
#include "WideText.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

TApplication* Application = nullptr;

namespace {

// The executable's full path; long paths too.
std::wstring ExecutablePath() {
    return SystemText(
        [](wchar_t* Buffer, DWORD Size) { return GetModuleFileNameW(nullptr, Buffer, Size); });
}

} // namespace

bool PressFocusedButton(const MSG& Message) {
    if (Message.message != WM_KEYDOWN || Message.wParam != VK_RETURN)
        return false;
    const HWND Button = Message.hwnd;
    wchar_t Class[16] = {};
    GetClassNameW(Button, Class, 16);
    // The low style bits hold the button's kind as one number, not as flags, so they are masked
    // and compared whole.
    const LONG_PTR Kind = GetWindowLongPtrW(Button, GWL_STYLE) & BS_TYPEMASK;
    if (lstrcmpiW(Class, WC_BUTTONW) != 0 || (Kind != BS_PUSHBUTTON && Kind != BS_DEFPUSHBUTTON))
        return false;
    // The same WM_COMMAND that a real click sends to the parent, so the form's window procedure
    // handles both alike.
    if (IsWindowEnabled(Button))
        SendMessageW(GetParent(Button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(Button));
    return true;
}

TApplication::TApplication(int& /*Argc*/, char** /*Argv*/) {
    title_ = ApplicationTitleFor(Utf8(ExecutablePath()));
    Application = this;
    // The file dialog is a COM object of the shell, which wants a
    // single-threaded apartment.
    com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

TApplication::~TApplication() {
    // The forms go while COM is still up and Application is still set, which the main form's
    // WM_DESTROY reads. CoUninitialize may only balance a CoInitializeEx that succeeded.
    CloseForms();
    if (com_)
        CoUninitialize();
    Application = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&Controls);
    DisableProcessWindowsGhosting();
}

int TApplication::Run() {
    if (!MainForm())
        return 0;
    MainForm()->Show();
    MSG Message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        // Must come before IsDialogMessageW, which would handle Enter itself.
        if (PressFocusedButton(Message))
            continue;
        // Tab and Shift+Tab between the controls of the window.
        const HWND Window = GetAncestor(Message.hwnd, GA_ROOT);
        if (Window && IsDialogMessageW(Window, &Message))
            continue;
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    return static_cast<int>(Message.wParam);
}
