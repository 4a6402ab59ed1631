// The Win32 window as the stored form describes it: the window's place and
// client size, and each control's bounds, the memos' among them, are the
// values of app/TForm1.ui, read here from the file itself, at the window's
// dots per inch; the captions and the tab order are the form's too.

#include "TForm1.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// The stored form's text.
std::string StoredForm() {
    std::ifstream File(QUELLOR_FORM_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// The geometry that the stored form gives the widget named Name: the first
// rect after its name.
TBounds StoredBounds(const std::string& Form, const std::string& Name) {
    const std::size_t Widget = Form.find("name=\"" + Name + "\"");
    EXPECT_NE(Widget, std::string::npos) << Name;
    const std::size_t Rect = Form.find("<rect>", Widget);
    const std::string Fields = Form.substr(Rect, Form.find("</rect>", Rect) - Rect);
    const auto Field = [&](const std::string& Tag) {
        const std::size_t At = Fields.find("<" + Tag + ">");
        EXPECT_NE(At, std::string::npos) << Name << " " << Tag;
        return std::stoi(Fields.substr(At + Tag.size() + 2));
    };
    return {Field("x"), Field("y"), Field("width"), Field("height")};
}

void ExpectBounds(const TBounds& Seen, const TBounds& Stored, const std::string& Name) {
    EXPECT_EQ(Seen.Left, Stored.Left) << Name;
    EXPECT_EQ(Seen.Top, Stored.Top) << Name;
    EXPECT_EQ(Seen.Width, Stored.Width) << Name;
    EXPECT_EQ(Seen.Height, Stored.Height) << Name;
}

// A control's window in the form's client area, in the form's pixels.
TBounds Placed(HWND Control) {
    RECT Frame;
    GetWindowRect(Control, &Frame);
    MapWindowPoints(nullptr, GetParent(Control), reinterpret_cast<POINT*>(&Frame), 2);
    return {Frame.left, Frame.top, Frame.right - Frame.left, Frame.bottom - Frame.top};
}

std::wstring Caption(HWND Window) {
    wchar_t Text[64] = {};
    GetWindowTextW(Window, Text, 64);
    return Text;
}

TEST(TForm1, TheWindowAndItsControlsStandWhereTheStoredFormPutsThem) {
    const std::string Form = StoredForm();
    ASSERT_NE(Form.find("<class>TForm1</class>"), std::string::npos) << QUELLOR_FORM_FILE;
    TForm1 Window;
    const auto Scaled = [&](const TBounds& Bounds) {
        return TBounds{Window.Scaled(Bounds.Left), Window.Scaled(Bounds.Top),
                       Window.Scaled(Bounds.Width), Window.Scaled(Bounds.Height)};
    };

    // The window's top left corner on the screen is the stored place itself,
    // its client area the stored size at its dots per inch.
    const TBounds Stored = StoredBounds(Form, "TForm1");
    RECT Frame, Client;
    GetWindowRect(Window.Handle(), &Frame);
    GetClientRect(Window.Handle(), &Client);
    ExpectBounds(
        {Frame.left, Frame.top, Window.Scaled(Client.right), Window.Scaled(Client.bottom)},
        {Stored.Left, Stored.Top, Window.Scaled(Stored.Width), Window.Scaled(Stored.Height)},
        "TForm1");
    EXPECT_EQ(Client.right, Window.Scaled(Stored.Width));
    EXPECT_EQ(Client.bottom, Window.Scaled(Stored.Height));

    const std::pair<const char*, TControl*> Controls[] = {
        {"File_Name", Window.File_Name},
        {"Open_File", Window.Open_File},
        {"Convert_Start", Window.Convert_Start},
        {"Gauge1", Window.Gauge1},
    };
    for (const auto& [Name, Control] : Controls) {
        ExpectBounds(Control->Bounds(), StoredBounds(Form, Name), Name);
        ExpectBounds(Placed(Control->Handle()), Scaled(StoredBounds(Form, Name)), Name);
    }
    ExpectBounds(Window.G_kod->Bounds(), StoredBounds(Form, "G_kod"), "G_kod");
    ExpectBounds(Window.DXF_3D->Bounds(), StoredBounds(Form, "DXF_3D"), "DXF_3D");

    EXPECT_EQ(Caption(Window.Handle()), L"Quellor 3D");
    EXPECT_EQ(Caption(Window.Open_File->Handle()), L"Open_File");
    EXPECT_EQ(Caption(Window.Convert_Start->Handle()), L"Convert");
}

// Tab goes from the edit box to Open_File, to Convert and back: the gauge
// takes no focus, the memos have no window.
TEST(TForm1, TabFollowsTheStoredOrder) {
    TForm1 Window;
    const HWND Order[] = {Window.File_Name->Handle(), Window.Open_File->Handle(),
                          Window.Convert_Start->Handle(), Window.File_Name->Handle()};
    for (std::size_t I = 0; I + 1 < std::size(Order); ++I)
        EXPECT_EQ(GetNextDlgTabItem(Window.Handle(), Order[I], FALSE), Order[I + 1]) << I;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication Quellor(argc, argv);
    Quellor.Initialize();
    return RUN_ALL_TESTS();
}
