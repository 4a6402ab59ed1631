/*
 * Creates the system's push button and turns the BN_CLICKED code that its form passes on into
 * OnClick, when one is set.
 */
#include "TButton.h"

#include <windows.h>

TButton::TButton(TWinControl& Parent, const TBounds& Bounds, const std::wstring& Caption)
    : TControl(Parent, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, Bounds, Caption) {}

void TButton::Click() {
    if (OnClick)
        OnClick();
}

void TButton::Notified(unsigned Code) {
    if (Code == BN_CLICKED)
        Click();
}
