#pragma once

class QWidget;

// Processes events until the widget's window is on the screen, for at most
// five seconds; false when it never got there.
bool WaitForExposed(QWidget& Widget);
