#include "Text.h"

namespace {

bool IsContinuation(unsigned char Byte) {
    return (Byte & 0xC0) == 0x80;
}

// Whether Bytes is one well-formed UTF-8 sequence of two to four bytes: no
// overlong form, no surrogate, no code point past U+10FFFF. The second byte's
// range depends on the lead byte; every later byte is a continuation byte.
bool IsWellFormed(std::string_view Bytes) {
    const auto Lead = static_cast<unsigned char>(Bytes[0]);
    const auto Second = static_cast<unsigned char>(Bytes[1]);
    unsigned char Low = 0x80, High = 0xBF;
    std::size_t Length;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        if (Lead == 0xE0)
            Low = 0xA0; // below: an overlong form
        else if (Lead == 0xED)
            High = 0x9F; // above: a surrogate
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        if (Lead == 0xF0)
            Low = 0x90; // below: an overlong form
        else if (Lead == 0xF4)
            High = 0x8F; // above: past U+10FFFF
    } else {
        return false;
    }
    if (Bytes.size() != Length || Second < Low || Second > High)
        return false;
    for (std::size_t I = 2; I < Length; ++I)
        if (!IsContinuation(static_cast<unsigned char>(Bytes[I])))
            return false;
    return true;
}

// The start of the character that ends just before End. A well-formed
// sequence starts with a byte that is no continuation byte and holds no other,
// so at most one of the lengths can end at End.
std::size_t StartOfLastCharacter(std::string_view Text, std::size_t End) {
    for (std::size_t Length = 2; Length <= 4 && Length <= End; ++Length)
        if (IsWellFormed(Text.substr(End - Length, Length)))
            return End - Length;
    return End - 1;
}

} // namespace

std::string DropLastCharacters(std::string_view Text, int Count) {
    std::size_t End = Text.size();
    for (int I = 0; I < Count && End > 0; ++I)
        End = StartOfLastCharacter(Text, End);
    return std::string(Text.substr(0, End));
}
