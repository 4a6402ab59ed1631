/*
 * Wraps the system's edit box, converting between the program's UTF-8 and the system's UTF-16.
 */
#include "TEdit.h"

#include "WideText.h"

#include <windows.h>

TEdit::TEdit(TWinControl& Parent, const TBounds& Bounds)
    : TControl(Parent, L"EDIT", ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, WS_EX_CLIENTEDGE, Bounds,
               L"") {
    // A path may be longer than the box's 32,767 characters by default.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

void TEdit::SetText(const std::string& Value) {
    SetWindowTextW(Handle(), Wide(Value).c_str());
}

std::string TEdit::Text() const {
    // The length leaves out the terminator, which GetWindowTextW also writes: one more place is
    // made for it, and the resize drops it.
    std::wstring Shown(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    Shown.resize(static_cast<std::size_t>(
        GetWindowTextW(Handle(), Shown.data(), static_cast<int>(Shown.size()))));
    return Utf8(Shown);
}
