#include "FormTesting.h"

#include "WideText.h"

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <string>
#include <utility>

namespace {

// The class of the system's dialog boxes, MessageBoxW's among them.
constexpr const wchar_t* DialogClass = L"#32770";
// The id of the static control that holds a message box's text.
constexpr int MessageTextId = 0xffff;

std::wstring ClassOf(HWND Window) {
    wchar_t Class[64] = {};
    GetClassNameW(Window, Class, 64);
    return Class;
}

std::string TextOf(HWND Window) {
    std::wstring Text(static_cast<std::size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(
        GetWindowTextW(Window, Text.data(), static_cast<int>(Text.size()))));
    return Utf8(Text);
}

// The first shown message box of the calling thread other than Except: a
// dialog box with a message text. File dialogs are left to the test.
HWND ShownMessageBox(HWND Except) {
    struct Search {
        HWND Except;
        HWND Found = nullptr;
    } Looking{Except};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND Window, LPARAM Data) -> BOOL {
            auto& Look = *reinterpret_cast<Search*>(Data);
            if (Window == Look.Except || !IsWindowVisible(Window) ||
                ClassOf(Window) != DialogClass || !GetDlgItem(Window, MessageTextId))
                return TRUE;
            Look.Found = Window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&Looking));
    return Looking.Found;
}

// What a message box shows: its caption, its text (as the box wrapped it),
// whether its icon control holds an icon (Wine keeps the control, empty, in
// a box without one), and its shown push buttons.
ShownBox Inspect(HWND Box) {
    ShownBox Shown;
    Shown.Title = TextOf(Box);
    if (const HWND Text = GetDlgItem(Box, MessageTextId))
        Shown.Text = TextOf(Text);
    for (HWND Child = GetWindow(Box, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
        const std::wstring Class = ClassOf(Child);
        const LONG_PTR Style = GetWindowLongPtrW(Child, GWL_STYLE);
        if (lstrcmpiW(Class.c_str(), WC_STATICW) == 0 && (Style & SS_TYPEMASK) == SS_ICON &&
            SendMessageW(Child, STM_GETICON, 0, 0))
            Shown.HasIcon = true;
        if (lstrcmpiW(Class.c_str(), WC_BUTTONW) == 0 && IsWindowVisible(Child))
            Shown.Buttons.push_back(TextOf(Child));
    }
    return Shown;
}

} // namespace

// A timer of the thread's, which fires in any message loop that the thread
// runs, MessageBoxW's own included: at each tick the box that has opened
// since the last one is inspected and its default button pressed.
struct BoxAnswerer::Answering {
    static inline Answering* Active = nullptr;

    Answering() : Timer(SetTimer(nullptr, 0, 1, Tick)) { Active = this; }
    ~Answering() {
        KillTimer(nullptr, Timer);
        Active = nullptr;
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!Active)
            return;
        Answering& Self = *Active;
        if (Self.Last && !IsWindow(Self.Last))
            Self.Last = nullptr;
        const HWND Box = ShownMessageBox(Self.Last);
        if (!Box)
            return;
        Self.Last = Box;
        Self.Seen.push_back(Inspect(Box));
        const LRESULT Default = SendMessageW(Box, DM_GETDEFID, 0, 0);
        const int Id = HIWORD(Default) == DC_HASDEFID ? LOWORD(Default) : IDOK;
        if (const HWND Button = GetDlgItem(Box, Id))
            PostMessageW(Button, BM_CLICK, 0, 0);
        else
            PostMessageW(Box, WM_CLOSE, 0, 0);
    }

    UINT_PTR Timer;
    HWND Last = nullptr;
    std::vector<ShownBox> Seen;
};

BoxAnswerer::BoxAnswerer() : answering_(std::make_unique<Answering>()) {}

BoxAnswerer::~BoxAnswerer() = default;

std::vector<ShownBox> BoxAnswerer::Seen() const {
    return answering_->Seen;
}

namespace {

// Handles every message that waits in the thread's queue.
void HandlePosted() {
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

} // namespace

bool ShowAndWait(TForm& Form) {
    Form.Show();
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        HandlePosted();
        if (Form.Handle() && IsWindowVisible(Form.Handle()))
            return true;
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool StillShown(TForm& Form) {
    HandlePosted();
    return Form.Handle() && IsWindowVisible(Form.Handle());
}

void Press(TButton& Button) {
    SendMessageW(Button.Handle(), BM_CLICK, 0, 0);
}

// A subclass of the gauge's window, before the gauge's own painting, that
// notes its percentage at each WM_PAINT.
struct GaugePaints::Watch {
    Watch(TGauge& Watched, std::vector<int>& Into) : Gauge(Watched), Painted(Into) {
        SetWindowSubclass(Gauge.Handle(), Procedure, 0, reinterpret_cast<DWORD_PTR>(this));
    }
    ~Watch() {
        if (Gauge.Handle())
            RemoveWindowSubclass(Gauge.Handle(), Procedure, 0);
    }

    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam,
                                      UINT_PTR /*Id*/, DWORD_PTR Data) {
        auto& Self = *reinterpret_cast<Watch*>(Data);
        if (Message == WM_PAINT)
            Self.Painted.push_back(Self.Gauge.Progress());
        return DefSubclassProc(Window, Message, WParam, LParam);
    }

    TGauge& Gauge;
    std::vector<int>& Painted;
};

GaugePaints::GaugePaints(TGauge& Gauge) : watch_(std::make_unique<Watch>(Gauge, painted_)) {}

GaugePaints::~GaugePaints() = default;
