#include "Text.h"

namespace {

bool IsContinuation(unsigned char Byte) {
    return (Byte & 0xC0) == 0x80;
}

// The length of the sequence that a lead byte starts, 0 for no lead byte.
std::size_t SequenceLength(unsigned char Lead) {
    if (Lead >= 0xC2 && Lead <= 0xDF)
        return 2;
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return 3;
    if (Lead >= 0xF0 && Lead <= 0xF4)
        return 4;
    return 0;
}

// The start of the character that ends just before End.
std::size_t StartOfLastCharacter(std::string_view Text, std::size_t End) {
    for (std::size_t Length = 2; Length <= 4 && Length <= End; ++Length) {
        const std::size_t Start = End - Length;
        const auto Lead = static_cast<unsigned char>(Text[Start]);
        if (!IsContinuation(static_cast<unsigned char>(Text[Start + 1])))
            break;
        if (SequenceLength(Lead) == Length)
            return Start;
        if (!IsContinuation(Lead))
            break;
    }
    return End - 1;
}

} // namespace

std::string DropLastCharacters(std::string_view Text, int Count) {
    std::size_t End = Text.size();
    for (int I = 0; I < Count && End > 0; ++I)
        End = StartOfLastCharacter(Text, End);
    return std::string(Text.substr(0, End));
}
