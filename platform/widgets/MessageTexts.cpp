/*
 * Chooses an error's message and punctuates it for display.
 */
#include "Messages.h"

#include <new>

std::string ErrorBoxText(const std::string& Message) {
    // Unsigned, so that a final non-ASCII UTF-8 byte compares above the full stop.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + ".";
    return Message;
}

std::string ErrorMessageOf(const std::exception& Error) {
    if (dynamic_cast<const std::bad_alloc*>(&Error))
        return "Out of memory";
    return Error.what();
}
