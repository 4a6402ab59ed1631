#pragma once

#include <exception>
#include <string>

// The message boxes and the rules of their texts. The rules (ErrorBoxText,
// ErrorMessageOf) are one source for both systems, MessageTexts.cpp; the
// boxes are each system's own: Qt's dialogs on Linux (qt/Messages.cpp), the
// system's MessageBoxW on Windows (win32/Messages.cpp). Texts are UTF-8.

// The application's title: the executable's file name without its folder,
// cut at its first full stop, every character after the first in lower case.
std::string ApplicationTitleFor(const std::string& ExecutablePath);

// The text that the error box shows for an error's message: the message with
// a full stop added when it is not empty and its last character's code is
// above that of the full stop.
std::string ErrorBoxText(const std::string& Message);

// The message that the error box shows for an error: "Out of memory" for a
// failed allocation, else the error's own text.
std::string ErrorMessageOf(const std::exception& Error);

// The completion box: a modal box centred on the screen, captioned with the
// application's title, with no icon, the text wrapped to at most half the
// screen's width, and one "OK" button that Enter and Esc also press. Returns
// once the user has dismissed it.
void ShowMessage(const std::string& Msg);

// The error box: a modal box captioned with the application's title, with the
// stop icon, one "OK" button and ErrorBoxText(Message).
void ShowErrorBox(const std::string& Message);
