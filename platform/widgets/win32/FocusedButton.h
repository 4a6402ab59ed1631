#pragma once

#include <windows.h>

// Enter or the keypad's Enter on a push button that has the focus, the
// default push button or another, presses it, as Space does, when it is
// enabled; true when Message was such a key, which the message loop then
// hands on no further (a disabled button takes the key and does nothing).
// Any other key, or Enter on any other control, is false.
bool PressFocusedButton(const MSG& Message);
