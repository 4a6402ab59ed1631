#pragma once

#include "TObject.h"

#include <functional>

// Runs Work, which holds the window's thread for as long as it takes (the
// load or the save of a large program), as a busy time: the busy cursor shows
// over the program's windows until Work ends, however it ends. Nothing else
// happens: no event is handled meanwhile, so the user's clicks and keys wait,
// as they would. Each system keeps the cursor its own way
// (qt/BusyCursor.cpp, win32/BusyCursor.cpp).
void ShowBusyWhile(const std::function<void()>& Work);

// The same, with the window that shows Control painted at once first, each of
// its controls with it, for work that follows a dialog which has just closed
// over the window: it then shows its controls, not the dialog's last pixels.
void RepaintAndShowBusyWhile(TWinControl& Control, const std::function<void()>& Work);
