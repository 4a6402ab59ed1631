#pragma once

#include <string>

// The system's words for an error code (SystemWords) as the reason of one of
// the window's messages: without their full stop, which the error box adds;
// "Error 0x" and the code's eight hexadecimal digits where the system has
// no words for it, as an HRESULT is written.
std::string SystemReason(unsigned long Code);
