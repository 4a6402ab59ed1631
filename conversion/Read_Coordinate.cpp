#include "Run.h"
#include "TForm1.h"

using namespace Run;

namespace {

// Copies the characters after the axis letter at the 1-based position p of
// Line_Text, up to the first of the Stop characters or the end of the line,
// into Value. The stop character itself is not copied; the value may be empty.
template <char... Stop> void Read_Coordinate(std::int32_t p, std::string& Value) {
    std::int32_t q = p + 1;
    while (q <= Line_Len) {
        const char Character = Line_Text[static_cast<std::size_t>(q - 1)];
        if (((Character == Stop) || ...))
            break;
        q = q + 1;
    }
    Value.assign(Line_Text, static_cast<std::size_t>(p), static_cast<std::size_t>(q - 1 - p));
}

} // namespace

void TForm1::Read_X(std::int32_t p) {
    Read_Coordinate<' ', 'Y', 'Z', 'F'>(p, X_New);
}

void TForm1::Read_Y(std::int32_t p) {
    Read_Coordinate<' ', 'Z', 'F'>(p, Y_New);
}

void TForm1::Read_Z(std::int32_t p) {
    Read_Coordinate<' ', 'F'>(p, Z_New);
}
