/*
 * Implements forms and their controls on plain Win32 windows. A form registers the shared window
 * class, creates its window and is bound to it during WM_NCCREATE; from then on FormWindow passes
 * it each message. Controls enter the form's controls_ list as they are constructed, and
 * notifications, layout, fonts and size limits all walk that list. Bounds and client size are kept
 * in units of 96 dots per inch and scaled by dpi_ on use, so a change of monitor recomputes them
 * from the original numbers.
 */
#include "TForm.h"

#include "TApplication.h"

#include <windows.h>

#include <stdexcept>

// The GUIDs of oleacc.h, defined here.
#include <initguid.h>

#include <oleacc.h>

#include <algorithm>

namespace {

constexpr const wchar_t* FormClass = L"QuellorForm";
// Creation and the AdjustWindowRectEx calls share these two styles: if they differed, the computed
// frame would not fit the real one.
constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;
// The first control's id; ids below it are the dialog manager's (IDOK, IDCANCEL).
constexpr int FirstControlId = 100;
// The program's icon: the executable's icon resource 1 (app/quellor.rc).
constexpr WORD IconResource = 1;

// The dots per inch of the monitor that shows Window: the system's own
// answer where it has one (Windows 10 1607 and later), else the screen's.
int DpiOf(HWND Window) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    // Looked up at run time, because a direct import would keep the program from starting where
    // user32 lacks the function.
    static const auto GetDpiForWindow =
        reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (GetDpiForWindow && Window)
        if (const UINT Dpi = GetDpiForWindow(Window))
            return static_cast<int>(Dpi);
    HDC Screen = GetDC(nullptr);
    const int Dpi = GetDeviceCaps(Screen, LOGPIXELSX);
    ReleaseDC(nullptr, Screen);
    return Dpi > 0 ? Dpi : 96;
}

// LR_SHARED leaves the icon to the system, so nothing here destroys it.
HICON ProgramIcon(int Metric) {
    const int Side = GetSystemMetrics(Metric);
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IconResource),
                                         IMAGE_ICON, Side, Side, LR_DEFAULTCOLOR | LR_SHARED));
}

} // namespace

// The window procedure of every form: it hands each message to the form whose
// window it is, the form that CreateWindowExW was given.
struct FormWindow {
    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
        auto* Form = reinterpret_cast<TForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
        // The first message that carries the creation parameters. Storing the form here lets the
        // messages that follow, still inside CreateWindowExW, reach it.
        if (Message == WM_NCCREATE) {
            Form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
            SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Form));
            Form->handle_ = Window;
        }
        // Some messages, such as WM_GETMINMAXINFO, arrive before WM_NCCREATE, when no form is
        // stored yet.
        if (!Form)
            return DefWindowProcW(Window, Message, WParam, LParam);
        return Respond(*Form, Message, WParam, LParam);
    }

    static LRESULT Respond(TForm& Form, UINT Message, WPARAM WParam, LPARAM LParam) {
        // A copy, because WM_NCDESTROY clears handle_ and still needs the window for
        // DefWindowProcW.
        const HWND Window = Form.handle_;
        switch (Message) {
        case WM_COMMAND:
            // A control's notification; the dialog manager's IDOK and IDCANCEL,
            // from Enter and Esc in the edit box, name no control and do nothing.
            if (LParam)
                for (TControl* Control : Form.controls_)
                    if (Control->handle_ == reinterpret_cast<HWND>(LParam))
                        Control->Notified(HIWORD(WParam));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(WParam) == WA_INACTIVE) {
                // The control that had the focus gets it back on return.
                const HWND Focused = GetFocus();
                if (Focused && IsChild(Window, Focused))
                    Form.focused_ = Focused;
                return 0;
            }
            // The default handling gives the focus to the form's window, unless it is minimized,
            // and WM_SETFOCUS below passes it to a control; Activated therefore runs with the
            // focus in place.
            DefWindowProcW(Window, Message, WParam, LParam);
            Form.Activated();
            return 0;
        case WM_SETFOCUS: {
            HWND Target = Form.focused_;
            // Without a usable remembered control, the search from null finds the first tab stop.
            if (!Target || !IsChild(Window, Target) || !IsWindowEnabled(Target))
                Target = GetNextDlgTabItem(Window, nullptr, FALSE);
            if (Target)
                SetFocus(Target);
            return 0;
        }
        case WM_GETMINMAXINFO: {
            // The extent is that of the client area, while the limit applies to the whole window,
            // so the frame is added. An extent of 0 leaves the system's limit alone, and max only
            // ever raises it.
            const auto [Width, Height] = Form.ControlsExtent();
            if (Width > 0 && Height > 0) {
                RECT Frame{0, 0, Width, Height};
                AdjustWindowRectEx(&Frame, FormStyle, FALSE, FormExStyle);
                auto* Limits = reinterpret_cast<MINMAXINFO*>(LParam);
                Limits->ptMinTrackSize.x =
                    std::max(Limits->ptMinTrackSize.x, Frame.right - Frame.left);
                Limits->ptMinTrackSize.y =
                    std::max(Limits->ptMinTrackSize.y, Frame.bottom - Frame.top);
            }
            return 0;
        }
        case WM_DPICHANGED: {
            // Comes before the move, so that a size limit asked for while the window is resized
            // already uses the new scale.
            Form.Rescale(LOWORD(WParam));
            const RECT* Suggested = reinterpret_cast<const RECT*>(LParam);
            SetWindowPos(Window, nullptr, Suggested->left, Suggested->top,
                         Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            // Only the main form's end stops the message loop; other forms just go.
            if (Application && Application->MainForm() == &Form)
                PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // The controls' windows went with the form's.
            for (TControl* Control : Form.controls_)
                Control->handle_ = nullptr;
            // Cleared so that ~TForm does not destroy the window a second time; with the user data
            // at 0, any later message goes to DefWindowProcW.
            Form.handle_ = nullptr;
            SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
            return DefWindowProcW(Window, Message, WParam, LParam);
        default:
            return DefWindowProcW(Window, Message, WParam, LParam);
        }
    }
};

int TWinControl::Scaled(int Length) const {
    // MulDiv rounds to the nearest: 75 at 120 dots per inch is 93.75 and becomes 94.
    return MulDiv(Length, dpi_, 96);
}

TControl::TControl(TWinControl& Parent, const wchar_t* ClassName, unsigned long Style,
                   unsigned long ExStyle, const TBounds& Bounds, const std::wstring& Caption)
    : parent_(Parent), bounds_(Bounds) {
    // Counted before this control joins the list: the first gets 100, the second 101.
    const int Id = FirstControlId + static_cast<int>(Parent.controls_.size());
    // Created with no size; Place gives it its scaled bounds and the form's font.
    handle_ = CreateWindowExW(ExStyle, ClassName, Caption.c_str(), WS_CHILD | WS_VISIBLE | Style, 0,
                              0, 0, 0, Parent.Handle(), reinterpret_cast<HMENU>(INT_PTR{Id}),
                              GetModuleHandleW(nullptr), nullptr);
    // Throws before the control is listed, so the form never holds one whose construction failed.
    if (!handle_)
        throw std::runtime_error("Cannot create the window's controls");
    Parent.controls_.push_back(this);
    Place();
}

TControl::~TControl() {
    if (handle_)
        DestroyWindow(handle_);
}

bool TControl::Visible() const {
    // IsWindowVisible also requires the parent to be visible. Until the form is shown,
    // ControlsExtent is therefore 0, 0 and sets no minimum size.
    return handle_ && IsWindowVisible(handle_);
}

void TControl::SetVisible(bool Shown) {
    // SW_SHOWNA shows the control without activating it.
    if (handle_)
        ShowWindow(handle_, Shown ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetAccessibleName(const std::wstring& Name) {
    // An annotation that the system's accessibility layer reads for the
    // window; a system without the service shows the control unnamed.
    IAccPropServices* Services = nullptr;
    // CoCreateInstance works only on a thread where COM is initialized, which TApplication's
    // constructor attempts.
    if (!handle_ ||
        FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&Services))))
        return;
    Services->SetHwndPropStr(handle_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             PROPID_ACC_NAME, Name.c_str());
    Services->Release();
}

void TControl::Place() {
    if (!handle_)
        return;
    // Computed from the unscaled bounds each time, so rounding does not add up over repeated
    // changes of scale.
    SetWindowPos(handle_, nullptr, parent_.Scaled(bounds_.Left), parent_.Scaled(bounds_.Top),
                 parent_.Scaled(bounds_.Width), parent_.Scaled(bounds_.Height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The control only borrows the font; the form owns and deletes it.
    if (parent_.Font())
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(parent_.Font()), TRUE);
}

TForm::TForm(TWinControl* Parent) {
    // Registers the class once, with the first form; the result is kept, so after a failure later
    // forms throw as well.
    static const ATOM Registered = [] {
        WNDCLASSEXW Class{};
        Class.cbSize = sizeof Class;
        Class.lpfnWndProc = FormWindow::Procedure;
        Class.hInstance = GetModuleHandleW(nullptr);
        Class.hIcon = ProgramIcon(SM_CXICON);
        Class.hIconSm = ProgramIcon(SM_CXSMICON);
        Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The system takes a colour index plus 1 in place of a brush.
        Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        Class.lpszClassName = FormClass;
        return RegisterClassExW(&Class);
    }();
    if (!Registered)
        throw std::runtime_error("Cannot register the window class");
    // The last argument comes back in WM_NCCREATE, where handle_ is set; that is why the returned
    // handle is not used.
    CreateWindowExW(FormExStyle, FormClass, L"", FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, Parent ? Parent->Handle() : nullptr, nullptr,
                    GetModuleHandleW(nullptr), this);
    if (!handle_)
        throw std::runtime_error("Cannot create the window");
    dpi_ = DpiOf(handle_);
}

TForm::~TForm() {
    // Destroying the window first takes the controls' windows along, so none still uses the font
    // when it is deleted.
    if (handle_)
        DestroyWindow(handle_);
    if (font_)
        DeleteObject(font_);
}

void TForm::SetCaption(const std::wstring& Caption) {
    SetWindowTextW(handle_, Caption.c_str());
}

void TForm::SetFont(const std::wstring& Family, int PointSize) {
    font_family_ = Family;
    font_points_ = PointSize;
    MakeFont();
    for (TControl* Control : controls_)
        Control->Place();
}

// Replaces the form's font with one for the current dpi_. Without a family it does nothing, and if
// creation fails the old font stays in use.
void TForm::MakeFont() {
    if (font_family_.empty())
        return;
    // A negative height asks for the height of the characters without internal leading. 8 points
    // at 96 dots per inch is 10.67, so -11; at 144 it is -16.
    HFONT Made = CreateFontW(-MulDiv(font_points_, dpi_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, font_family_.c_str());
    if (!Made)
        return;
    // The controls take the new font before the old one goes.
    HFONT Old = font_;
    font_ = Made;
    // FALSE asks for no redraw here: SetFont and Rescale call Place next, which sends the font
    // again with a redraw.
    for (TControl* Control : controls_)
        if (Control->handle_)
            SendMessageW(Control->handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (Old)
        DeleteObject(Old);
}

void TForm::SetClientSize(int Width, int Height) {
    client_width_ = Width;
    client_height_ = Height;
    ApplyClientSize();
}

void TForm::ApplyClientSize() {
    if (client_width_ <= 0 || client_height_ <= 0)
        return;
    // The stored size is that of the client area; SetWindowPos wants the outer size, frame and
    // title bar included.
    RECT Frame{0, 0, Scaled(client_width_), Scaled(client_height_)};
    AdjustWindowRectEx(&Frame, FormStyle, FALSE, FormExStyle);
    SetWindowPos(handle_, nullptr, 0, 0, Frame.right - Frame.left, Frame.bottom - Frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetPosition(int Left, int Top) {
    SetWindowPos(handle_, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// MakeFont needs the new dpi_, and Place sends the font it made. The window's own size is left to
// WM_DPICHANGED, which applies the rectangle the system suggests.
void TForm::Rescale(int Dpi) {
    dpi_ = Dpi;
    MakeFont();
    for (TControl* Control : controls_)
        Control->Place();
}

std::pair<int, int> TForm::ControlsExtent() const {
    int Right = 0;
    int Bottom = 0;
    for (const TControl* Control : controls_)
        if (Control->Visible()) {
            const TBounds& Bounds = Control->Bounds();
            // Left 10 and width 75 end at 85, which at 120 dots per inch is 106.
            Right = std::max(Right, Scaled(Bounds.Left + Bounds.Width));
            Bottom = std::max(Bottom, Scaled(Bounds.Top + Bounds.Height));
        }
    return {Right, Bottom};
}

void TForm::Show() {
    ShowWindow(handle_, SW_SHOWNORMAL);
    // Paints at once instead of waiting for the message loop.
    UpdateWindow(handle_);
}

void TForm::Close() {
    // Posted, not sent, so a handler that calls Close finishes before the window is destroyed.
    if (handle_)
        PostMessageW(handle_, WM_CLOSE, 0, 0);
}
