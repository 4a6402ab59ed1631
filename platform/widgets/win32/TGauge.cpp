#include "TGauge.h"

#include "WideText.h"

#include <windows.h>

#include <commctrl.h>

// The gauge's window procedure before the progress bar's own: it paints the
// gauge and keeps the font that the form gives it.
struct GaugeWindow {
    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam,
                                      UINT_PTR /*Id*/, DWORD_PTR Data) {
        auto& Gauge = *reinterpret_cast<TGauge*>(Data);
        switch (Message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT Paint;
            HDC Target = BeginPaint(Window, &Paint);
            Gauge.Paint(Target);
            EndPaint(Window, &Paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            Gauge.Paint(reinterpret_cast<HDC>(WParam));
            return 0;
        case WM_SETFONT: {
            LOGFONTW Font{};
            if (WParam && GetObjectW(reinterpret_cast<HFONT>(WParam), sizeof Font, &Font)) {
                Font.lfQuality = NONANTIALIASED_QUALITY;
                if (HFONT Made = CreateFontIndirectW(&Font)) {
                    if (Gauge.text_font_)
                        DeleteObject(Gauge.text_font_);
                    Gauge.text_font_ = Made;
                }
            }
            if (LOWORD(LParam))
                InvalidateRect(Window, nullptr, FALSE);
            return 0;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(Window, Procedure, 0);
            break;
        }
        return DefSubclassProc(Window, Message, WParam, LParam);
    }
};

TGauge::TGauge(TWinControl& Parent, const TBounds& Bounds)
    : TControl(Parent, PROGRESS_CLASSW, 0, 0, Bounds, L"") {
    SendMessageW(Handle(), PBM_SETRANGE32, MinValue, MaxValue);
    SetWindowSubclass(Handle(), GaugeWindow::Procedure, 0, reinterpret_cast<DWORD_PTR>(this));
    if (Parent.Font())
        SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Parent.Font()), FALSE);
}

TGauge::~TGauge() {
    if (Handle())
        RemoveWindowSubclass(Handle(), GaugeWindow::Procedure, 0);
    if (text_font_)
        DeleteObject(text_font_);
}

std::wstring TGauge::Text() const {
    return Wide(ProgressText());
}

void TGauge::SetProgress(int Value) {
    if (!TakeProgress(Value) || !Handle())
        return;
    // The progress bar takes the new position for assistive technology
    // without painting: some paint at once on a new position (Wine's), which
    // with the paint below would paint each percentage twice.
    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(Progress()), 0);
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    // Painted now, once: the window procedure gets WM_PAINT from UpdateWindow
    // itself, not through the message loop.
    InvalidateRect(Handle(), nullptr, FALSE);
    UpdateWindow(Handle());
}

void TGauge::Paint(HDC Target) {
    RECT Frame;
    GetClientRect(Handle(), &Frame);
    const int Width = Frame.right;
    const int Height = Frame.bottom;
    if (Width <= 0 || Height <= 0)
        return;

    // The bar, drawn off the screen and shown at once, so that it never flickers.
    HDC Bar = CreateCompatibleDC(Target);
    HBITMAP BarPixels = CreateCompatibleBitmap(Target, Width, Height);
    HGDIOBJ BarWas = SelectObject(Bar, BarPixels);
    FillRect(Bar, &Frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT Inside{1, 1, Width - 1, Height - 1};
    FillRect(Bar, &Inside, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT Done{Inside.left, Inside.top, Inside.left + FilledWidth(Inside.right - Inside.left),
              Inside.bottom};
    HBRUSH Blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(Bar, &Done, Blue);
    DeleteObject(Blue);

    // The text in white on black, laid over the bar by XOR: white turns
    // each pixel beneath into its inverse, black leaves it.
    HDC Text = CreateCompatibleDC(Target);
    HBITMAP TextPixels = CreateCompatibleBitmap(Target, Width, Height);
    HGDIOBJ TextWas = SelectObject(Text, TextPixels);
    FillRect(Text, &Frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(Text, RGB(255, 255, 255));
    SetBkMode(Text, TRANSPARENT);
    HGDIOBJ FontWas = text_font_ ? SelectObject(Text, text_font_) : nullptr;
    const std::wstring Shown = this->Text();
    DrawTextW(Text, Shown.c_str(), static_cast<int>(Shown.size()), &Inside,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    BitBlt(Bar, 0, 0, Width, Height, Text, 0, 0, SRCINVERT);
    BitBlt(Target, 0, 0, Width, Height, Bar, 0, 0, SRCCOPY);

    if (FontWas)
        SelectObject(Text, FontWas);
    SelectObject(Text, TextWas);
    DeleteObject(TextPixels);
    DeleteDC(Text);
    SelectObject(Bar, BarWas);
    DeleteObject(BarPixels);
    DeleteDC(Bar);
}
