#include "Run.h"
#include "TForm1.h"

#include <charconv>
#include <cstddef>
#include <string_view>

using namespace Run;

namespace {

bool Is_Digit(char Character) {
    return Character >= '0' && Character <= '9';
}

// The fewest digits before the point, after leading zeros, that a number too
// large for a double can have: below 10^308 every number is finite.
constexpr std::size_t Fewest_Overflowing_Digits = 309;

// The length of the decimal number that Text starts with: an optional sign,
// then digits with an optional point and optional digits after it, or a point
// followed by digits. There is no exponent: E is an axis word in some
// programs. 0 when Text starts with no number, or with one whose value is not
// finite as a double.
std::size_t Number_Length(std::string_view Text) {
    std::size_t End = 0;
    if (End < Text.size() && (Text[End] == '+' || Text[End] == '-'))
        End = End + 1;
    const std::size_t Integer_Start = End;
    while (End < Text.size() && Is_Digit(Text[End]))
        End = End + 1;
    const std::size_t Integer_End = End;
    bool Has_Digits = Integer_End > Integer_Start;
    if (End < Text.size() && Text[End] == '.') {
        End = End + 1;
        while (End < Text.size() && Is_Digit(Text[End])) {
            End = End + 1;
            Has_Digits = true;
        }
    }
    if (!Has_Digits)
        return 0;

    std::size_t Significant = Integer_Start;
    while (Significant < Integer_End && Text[Significant] == '0')
        Significant = Significant + 1;
    if (Integer_End - Significant >= Fewest_Overflowing_Digits) {
        double Value;
        const auto Result = std::from_chars(Text.data() + Significant, Text.data() + End, Value,
                                            std::chars_format::fixed);
        if (Result.ec != std::errc())
            return 0;
    }
    return End;
}

// Sets Value to the number that the word after the axis letter at the 1-based
// position p of Line_Text starts with, and leaves Value as it was when the
// word starts with no number.
//
// The word runs from the letter to the first of the scanner's stop characters
// or the end of the line, and may hold more than a number: a comment's text,
// arc words glued to the coordinate, an expression. A DXF coordinate field
// holds a number, and a CAD program refuses a drawing with anything else
// there, so a coordinate is only the number that its word starts with. No
// stop character (a space, Y, Z, F) can stand in a number: the number is the
// one that the rest of the line starts with, found without looking for the
// stop, so a line packed with axis letters is read once.
void Read_Coordinate(std::int32_t p, std::string_view& Value) {
    const std::string_view After_Letter =
        Line_Text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(Line_Len - p));
    const std::size_t Length = Number_Length(After_Letter);
    if (Length > 0)
        Value = After_Letter.substr(0, Length);
}

} // namespace

// The X word stops at a space, "Y", "Z" or "F".
void TForm1::Read_X(std::int32_t p) {
    Read_Coordinate(p, X_New);
}

// The Y word stops at a space, "Z" or "F".
void TForm1::Read_Y(std::int32_t p) {
    Read_Coordinate(p, Y_New);
}

// The Z word stops at a space or "F".
void TForm1::Read_Z(std::int32_t p) {
    Read_Coordinate(p, Z_New);
}
