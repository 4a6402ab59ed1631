// The Win32 form and its controls, on the system's own windows (under Wine
// here): Enter on the focused button, the smallest size the form takes, the
// first activation, the gauge's pixels, the edit box's text, and the reasons
// that the window's messages give for the system's error codes.

#include "BusyCursor.h"
#include "FocusedButton.h"
#include "SystemReason.h"
#include "TApplication.h"
#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TGauge.h"
#include "TMemo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// A form with a handler of its first activation that counts its runs.
class Window : public TForm {
public:
    void Activate(TObject* /*Sender*/) { ++Activations; }
    int Activations = 0;
};

// Enter on each kind of control, and other keys on a button.
enum class Target { PushButton, DefaultButton, DisabledButton, EditBox };

struct KeyCase {
    const char* Name;
    Target On;
    UINT Message;
    WPARAM Key;
    bool Taken;
    int Clicks;
};

const KeyCase KeyCases[] = {
    {"EnterPressesAPushButton", Target::PushButton, WM_KEYDOWN, VK_RETURN, true, 1},
    {"EnterPressesTheDefaultButton", Target::DefaultButton, WM_KEYDOWN, VK_RETURN, true, 1},
    {"EnterOnADisabledButtonIsTakenAndDoesNothing", Target::DisabledButton, WM_KEYDOWN, VK_RETURN,
     true, 0},
    {"EnterInTheEditBoxGoesOn", Target::EditBox, WM_KEYDOWN, VK_RETURN, false, 0},
    {"EscapeOnAButtonGoesOn", Target::PushButton, WM_KEYDOWN, VK_ESCAPE, false, 0},
    {"TheReleaseOfEnterGoesOn", Target::PushButton, WM_KEYUP, VK_RETURN, false, 0},
};

class EnterKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EnterKey, PressesOnlyAnEnabledPushButtonThatHasTheFocus) {
    const KeyCase& Row = GetParam();
    Window Form;
    auto* Button = Form.Insert(std::make_unique<TButton>(Form, TBounds{0, 40, 75, 25}, L"Convert"));
    auto* Edit = Form.Insert(std::make_unique<TEdit>(Form, TBounds{8, 8, 449, 21}));
    int Clicks = 0;
    Button->OnClick = [&Clicks] { ++Clicks; };
    if (Row.On == Target::DefaultButton)
        SendMessageW(Button->Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    if (Row.On == Target::DisabledButton)
        EnableWindow(Button->Handle(), FALSE);
    MSG Key{};
    Key.hwnd = Row.On == Target::EditBox ? Edit->Handle() : Button->Handle();
    Key.message = Row.Message;
    Key.wParam = Row.Key;
    EXPECT_EQ(PressFocusedButton(Key), Row.Taken);
    EXPECT_EQ(Clicks, Row.Clicks);
}

INSTANTIATE_TEST_SUITE_P(TForm, EnterKey, ::testing::ValuesIn(KeyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The window cannot be made smaller than its controls that show, at its dots
// per inch: a hidden control and a memo, which has no window, count for
// nothing.
TEST(TForm, TheSmallestSizeHoldsTheControlsThatShow) {
    Window Form;
    Form.Insert(std::make_unique<TButton>(Form, TBounds{0, 40, 75, 25}, L"Convert"));
    Form.Insert(std::make_unique<TGauge>(Form, TBounds{80, 40, 457, 25}));
    auto* Hidden = Form.Insert(std::make_unique<TButton>(Form, TBounds{600, 300, 50, 50}, L""));
    Hidden->SetVisible(false);
    Form.Insert(std::make_unique<TMemo>(Form, TBounds{288, 48, 900, 900}));
    Form.Show();
    MINMAXINFO Limits{};
    SendMessageW(Form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Limits));
    RECT Frame{0, 0, Form.Scaled(80 + 457), Form.Scaled(40 + 25)};
    AdjustWindowRectEx(&Frame, static_cast<DWORD>(GetWindowLongPtrW(Form.Handle(), GWL_STYLE)),
                       FALSE, static_cast<DWORD>(GetWindowLongPtrW(Form.Handle(), GWL_EXSTYLE)));
    EXPECT_EQ(Limits.ptMinTrackSize.x, Frame.right - Frame.left);
    EXPECT_EQ(Limits.ptMinTrackSize.y, Frame.bottom - Frame.top);
}

// Activations after the first one (the user coming back from another
// program, a box of the program's closing) run nothing.
TEST(TForm, OnlyTheFirstActivationRunsItsHandler) {
    Window Form;
    Form.SetOnActivate(&Form, &Window::Activate);
    SendMessageW(Form.Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(Form.Activations, 0) << "a window that loses the focus is not activated";
    for (const WPARAM How : {WA_ACTIVE, WA_INACTIVE, WA_CLICKACTIVE, WA_ACTIVE})
        SendMessageW(Form.Handle(), WM_ACTIVATE, How, 0);
    EXPECT_EQ(Form.Activations, 1);
}

// The colour of the gauge's pixel at X, Y, painted into a bitmap of its own.
COLORREF GaugePixel(TGauge& Gauge, int X, int Y) {
    RECT Client;
    GetClientRect(Gauge.Handle(), &Client);
    HDC Screen = GetDC(nullptr);
    HDC Target = CreateCompatibleDC(Screen);
    HBITMAP Pixels = CreateCompatibleBitmap(Screen, Client.right, Client.bottom);
    HGDIOBJ Was = SelectObject(Target, Pixels);
    SendMessageW(Gauge.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Target), PRF_CLIENT);
    const COLORREF Colour = GetPixel(Target, X < 0 ? Client.right + X : X, Y);
    SelectObject(Target, Was);
    DeleteObject(Pixels);
    DeleteDC(Target);
    ReleaseDC(nullptr, Screen);
    return Colour;
}

// The bar fills from the left in blue on white inside a black frame; the
// text in the middle is left out of the pixels looked at.
TEST(TForm, TheGaugeFillsItsPercentageInBlue) {
    constexpr COLORREF Black = RGB(0, 0, 0), White = RGB(255, 255, 255), Blue = RGB(0, 0, 255);
    struct Case {
        int Progress;
        COLORREF Left, Right;
    };
    const Case Cases[] = {{0, White, White}, {38, Blue, White}, {100, Blue, Blue}};
    Window Form;
    auto* Gauge = Form.Insert(std::make_unique<TGauge>(Form, TBounds{80, 40, 457, 25}));
    for (const Case& Row : Cases) {
        Gauge->SetProgress(Row.Progress);
        EXPECT_EQ(Gauge->Text(), std::to_wstring(Row.Progress) + L"%");
        EXPECT_EQ(GaugePixel(*Gauge, 0, 0), Black) << Row.Progress;
        EXPECT_EQ(GaugePixel(*Gauge, 2, 2), Row.Left) << Row.Progress;
        EXPECT_EQ(GaugePixel(*Gauge, -3, 2), Row.Right) << Row.Progress;
        EXPECT_EQ(GaugePixel(*Gauge, -1, 5), Black) << Row.Progress;
    }
}

// A path longer than an edit box holds by default (32,767 characters), in
// Cyrillic: it comes back whole.
TEST(TForm, TheEditBoxKeepsALongPathWhole) {
    Window Form;
    auto* Edit = Form.Insert(std::make_unique<TEdit>(Form, TBounds{8, 8, 449, 21}));
    std::string Path = "C:\\";
    while (Path.size() < 80000)
        Path += "\xd0\xb4\xd0\xb5\xd1\x82\xd0\xb0\xd0\xbb\xd1\x8c\\"; // "деталь\"
    Path += "part.cnc";
    Edit->SetText(Path);
    EXPECT_EQ(Edit->Text(), Path);
}

// On a move to a monitor of another dots per inch, the controls take their
// stored bounds at the new one, and the window the size that the system
// suggests.
TEST(TForm, AMoveToAnotherDpiPlacesTheControlsAnew) {
    Window Form;
    auto* Button = Form.Insert(std::make_unique<TButton>(Form, TBounds{472, 8, 75, 25}, L"Open"));
    RECT Suggested{100, 100, 100 + 900, 100 + 200};
    SendMessageW(Form.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&Suggested));
    EXPECT_EQ(Form.Dpi(), 144);
    RECT Placed;
    GetWindowRect(Button->Handle(), &Placed);
    MapWindowPoints(nullptr, Form.Handle(), reinterpret_cast<POINT*>(&Placed), 2);
    EXPECT_EQ(Placed.left, 708);
    EXPECT_EQ(Placed.top, 12);
    EXPECT_EQ(Placed.right - Placed.left, 113) << "75 pixels at 96 dots per inch, rounded";
    EXPECT_EQ(Placed.bottom - Placed.top, 38) << "25 pixels at 96 dots per inch, rounded";
    RECT Frame;
    GetWindowRect(Form.Handle(), &Frame);
    EXPECT_EQ(Frame.right - Frame.left, 900);
    EXPECT_EQ(Frame.bottom - Frame.top, 200);
}

// The busy cursor shows while the work runs, however it ends, and the cursor
// from before comes back.
TEST(TForm, TheBusyCursorShowsForTheWorkAlone) {
    const HCURSOR Arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR Wait = LoadCursorW(nullptr, IDC_WAIT);
    SetCursor(Arrow);
    HCURSOR During = nullptr;
    ShowBusyWhile([&] { During = GetCursor(); });
    EXPECT_EQ(During, Wait);
    EXPECT_EQ(GetCursor(), Arrow);
    Window Form;
    EXPECT_THROW(RepaintAndShowBusyWhile(Form,
                                         [&] {
                                             During = GetCursor();
                                             throw std::runtime_error("Stream write error");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(During, Wait);
    EXPECT_EQ(GetCursor(), Arrow);
}

// The reason that a message gives for a code of the system's: its words
// without their full stop, which the error box adds, or the code's number.
TEST(TForm, TheReasonOfASystemCodeHasNoFullStopOfItsOwn) {
    const std::string Words = SystemReason(ERROR_NO_UNICODE_TRANSLATION);
    ASSERT_FALSE(Words.empty());
    EXPECT_NE(Words.back(), '.');
    EXPECT_NE(Words.back(), ' ');
    EXPECT_EQ(SystemReason(0xE0001234), "Error 0xE0001234");
}

} // namespace

// The tests run inside the application object, prepared as the program
// prepares it (the controls of version 6), whose dispatch runs the handlers.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication Quellor(argc, argv);
    Quellor.Initialize();
    return RUN_ALL_TESTS();
}
