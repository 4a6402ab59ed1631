#include "TApplication.h"

#include "Messages.h"
#include "TForm.h"
#include "WideText.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

TApplication* Application = nullptr;

namespace {

// The executable's full path; long paths too.
std::wstring ExecutablePath() {
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length =
            GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
        if (Length < Path.size()) {
            Path.resize(Length);
            return Path;
        }
        Path.resize(Path.size() * 2);
    }
}

// Enter or the keypad's Enter on a push button that has the focus presses
// it, as Space does; true when Message was such a key.
bool PressFocusedButton(const MSG& Message) {
    if (Message.message != WM_KEYDOWN || Message.wParam != VK_RETURN)
        return false;
    const HWND Button = Message.hwnd;
    wchar_t Class[16] = {};
    GetClassNameW(Button, Class, 16);
    const LONG_PTR Kind = GetWindowLongPtrW(Button, GWL_STYLE) & BS_TYPEMASK;
    if (lstrcmpiW(Class, WC_BUTTONW) != 0 || (Kind != BS_PUSHBUTTON && Kind != BS_DEFPUSHBUTTON))
        return false;
    if (IsWindowEnabled(Button))
        SendMessageW(GetParent(Button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(Button));
    return true;
}

} // namespace

TApplication::TApplication(int& /*Argc*/, char** /*Argv*/)
    : title_(ApplicationTitleFor(Utf8(ExecutablePath()))) {
    Application = this;
    // The file dialog is a COM object of the shell, which wants a
    // single-threaded apartment.
    com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

TApplication::~TApplication() {
    forms_.clear();
    if (com_)
        CoUninitialize();
    Application = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&Controls);
    DisableProcessWindowsGhosting();
}

void TApplication::Adopt(std::unique_ptr<TForm> Form) {
    if (!main_form_)
        main_form_ = Form.get();
    forms_.push_back(std::move(Form));
}

int TApplication::Run() {
    if (!main_form_)
        return 0;
    main_form_->Show();
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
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
