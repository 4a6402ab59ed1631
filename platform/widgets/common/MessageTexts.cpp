/*
 * Makes the texts of the boxes: the title from the executable's path, and the message from an
 * error.
 */
#include "Messages.h"
#include "TitleText.h"

#include <new>

std::string ApplicationTitleFor(const std::string& ExecutablePath) {
    std::size_t Start = ExecutablePath.size();
    while (Start > 0 && !IsPathSeparator(ExecutablePath[Start - 1]))
        --Start;
    std::string Name = ExecutablePath.substr(Start);
    // Cut at the first dot: with "/" as separator, "/opt/CNC.v2.bin" gives "CNC", and in the end
    // "Cnc".
    Name = Name.substr(0, Name.find('.'));
    // The first character whole: its lead byte and the bytes that continue it.
    std::size_t First = Name.empty() ? 0 : 1;
    while (First < Name.size() && (static_cast<unsigned char>(Name[First]) & 0xC0) == 0x80)
        ++First;
    return Name.substr(0, First) + LowerCase(Name.substr(First));
}

std::string ErrorBoxText(const std::string& Message) {
    // Letters, digits, "?" and ":" come after "." and get a full stop, "!" and ")" do not; the
    // cast keeps UTF-8 bytes above it too.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + ".";
    return Message;
}

std::string ErrorMessageOf(const std::exception& Error) {
    if (dynamic_cast<const std::bad_alloc*>(&Error))
        return "Out of memory";
    return Error.what();
}
