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

// Whether the digits from First to Last, a point among them or not, make a
// value that a double holds. Called for the rare numbers that may not fit;
// kept out of line so that the scan of every other word stays small.
[[gnu::noinline]] bool Fits_A_Double(const char* First, const char* Last) {
    double Value;
    return std::from_chars(First, Last, Value, std::chars_format::fixed).ec == std::errc();
}

// The end of the decimal number that starts at First, in the text that ends at
// Last: an optional sign, then digits with an optional point and optional
// digits after it, or a point followed by digits. There is no exponent: E is
// an axis word in some programs. First itself when the text starts with no
// number, or with one whose value is not finite as a double.
const char* Number_End(const char* First, const char* Last) {
    const char* End = First;
    if (End != Last && (*End == '+' || *End == '-'))
        ++End;
    const char* const Integer_Start = End;
    while (End != Last && Is_Digit(*End))
        ++End;
    const char* const Integer_End = End;
    bool Has_Digits = Integer_End != Integer_Start;
    if (End != Last && *End == '.') {
        ++End;
        while (End != Last && Is_Digit(*End)) {
            ++End;
            Has_Digits = true;
        }
    }
    if (!Has_Digits)
        return First;

    if (static_cast<std::size_t>(Integer_End - Integer_Start) >= Fewest_Overflowing_Digits) {
        const char* Significant = Integer_Start;
        while (Significant != Integer_End && *Significant == '0')
            ++Significant;
        if (static_cast<std::size_t>(Integer_End - Significant) >= Fewest_Overflowing_Digits &&
            !Fits_A_Double(Significant, End))
            return First;
    }
    return End;
}

// Sets Value to the number that the rest of Line_Text starts with, after the
// axis letter at the 1-based position p, and leaves Value as it was when the
// rest starts with no number.
//
// A DXF coordinate field holds a number, and a CAD program refuses a drawing
// with anything else there, so a coordinate is only the number that follows
// its letter: whatever comes after it (a space, the next axis word, a feed, a
// comment's text, arc words glued to the coordinate, an expression) ends it.
// The number alone decides where the coordinate ends, so a line packed with
// axis letters is read once.
void Read_Coordinate(std::int32_t p, std::string_view& Value) {
    const char* const After_Letter = Line_Text.data() + p;
    const char* const End = Number_End(After_Letter, Line_Text.data() + Line_Len);
    if (End != After_Letter)
        Value = std::string_view(After_Letter, static_cast<std::size_t>(End - After_Letter));
}

} // namespace

// X_New takes the number after the X at p.
void TForm1::Read_X(std::int32_t p) {
    Read_Coordinate(p, X_New);
}

// Y_New takes the number after the Y at p.
void TForm1::Read_Y(std::int32_t p) {
    Read_Coordinate(p, Y_New);
}

// Z_New takes the number after the Z at p.
void TForm1::Read_Z(std::int32_t p) {
    Read_Coordinate(p, Z_New);
}
