#include "TextWrap.h"

#include <utility>
#include <vector>

namespace {

// The pieces of a text line that a break may follow: a word with the space
// after it, a folder of a path with its separator.
std::vector<std::wstring> Pieces(const std::wstring& Line) {
    std::vector<std::wstring> Result;
    std::wstring Piece;
    for (const wchar_t Character : Line) {
        Piece += Character;
        if (Character == L' ' || Character == L'\\' || Character == L'/') {
            Result.push_back(std::move(Piece));
            Piece.clear();
        }
    }
    if (!Piece.empty())
        Result.push_back(std::move(Piece));
    return Result;
}

std::wstring WithoutTrailingSpaces(std::wstring Text) {
    while (!Text.empty() && Text.back() == L' ')
        Text.pop_back();
    return Text;
}

} // namespace

std::wstring Wrapped(const std::wstring& Text, int MaxWidth,
                     const std::function<int(const std::wstring&)>& Width) {
    // A line's spaces at its end take no room: a line ends there.
    const auto Fits = [&](const std::wstring& Line) {
        return Width(WithoutTrailingSpaces(Line)) <= MaxWidth;
    };
    std::wstring Result;
    const auto Emit = [&Result](const std::wstring& Line) {
        if (!Result.empty())
            Result += L'\n';
        Result += WithoutTrailingSpaces(Line);
    };
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = Text.find(L'\n', Start);
        std::wstring Line;
        for (std::wstring Piece : Pieces(Text.substr(Start, End - Start))) {
            if (Fits(Line + Piece)) {
                Line += Piece;
                continue;
            }
            if (!Line.empty())
                Emit(std::exchange(Line, {}));
            while (Piece.size() > 1 && !Fits(Piece)) {
                std::size_t Taken = 1;
                while (Taken < Piece.size() && Width(Piece.substr(0, Taken + 1)) <= MaxWidth)
                    ++Taken;
                Emit(Piece.substr(0, Taken));
                Piece.erase(0, Taken);
            }
            Line = Piece;
        }
        Emit(Line);
        if (End == std::wstring::npos)
            return Result;
        Start = End + 1;
    }
}
