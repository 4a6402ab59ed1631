#include "Run.h"
#include "TForm1.h"

#include <functional>
#include <string_view>

using namespace Run;

namespace {

// Sets Value to the characters after the axis letter at the 1-based position
// p of Line_Text, up to the first of the Stop characters or the end of the
// line. The stop character itself is not copied; the value may be empty.
//
// A letter that lies inside the value that the previous call of the same
// scanner took from this line ends its own value where that one ended: the
// characters between them held no stop character. Taking that end instead of
// walking to it again keeps a line packed with axis letters linear.
template <char... Stop> void Read_Coordinate(std::int32_t p, std::string_view& Value) {
    const std::less_equal<const char*> NotAfter;
    const char* Letter = Line_Text.data() + (p - 1);
    const char* Previous_End = Value.data() + Value.size();
    std::int32_t q;
    if (NotAfter(Value.data(), Letter) && NotAfter(Letter + 1, Previous_End) &&
        NotAfter(Previous_End, Line_Text.data() + Line_Len)) {
        q = static_cast<std::int32_t>(Previous_End - Line_Text.data()) + 1;
    } else {
        q = p + 1;
        while (q <= Line_Len) {
            const char Character = Line_Text[static_cast<std::size_t>(q - 1)];
            if (((Character == Stop) || ...))
                break;
            q = q + 1;
        }
    }
    Value = Line_Text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - 1 - p));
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
