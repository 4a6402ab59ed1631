#pragma once

#include <array>
#include <cmath>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The six coordinate texts of one LINE: start X, Y, Z, then end X, Y, Z.
using LineCoordinates = std::array<std::string, 6>;

// The number that a word starts with, by a plain statement of the rule: the
// longest run of an optional sign, then digits and at most one point, holding
// at least one digit, read as a double in the C locale; nothing when there is
// no such run or its value does not fit in a double.
inline std::optional<std::string> ModelNumber(std::string_view Word) {
    std::size_t End = Word.empty() || (Word[0] != '+' && Word[0] != '-') ? 0 : 1;
    bool Point = false, Digit = false;
    for (; End < Word.size(); ++End) {
        if (Word[End] >= '0' && Word[End] <= '9')
            Digit = true;
        else if (Word[End] == '.' && !Point)
            Point = true;
        else
            break;
    }
    if (!Digit)
        return std::nullopt;
    const std::string Number(Word.substr(0, End));
    std::istringstream In(Number);
    In.imbue(std::locale::classic());
    double Value = 0;
    In >> Value;
    if (In.fail() || !std::isfinite(Value))
        return std::nullopt;
    return Number;
}

// A slow, plain statement of what the conversion makes of a program's lines,
// for the tests and the fuzzer to hold the program against: every line but
// the first is read as at most its first 4,096 characters; each upper-case X,
// Y and Z starts a word that runs from the letter to the first of its stop
// characters or the end of the line, and the number that the word starts
// with, if any, becomes the axis's text; from the first axis letter on, every
// examined line gives one LINE from the previous point to the current one.
inline std::vector<LineCoordinates> ModelConversion(const std::vector<std::string>& Lines,
                                                    bool CoordFound = false) {
    const auto Scan = [](std::string_view Text, std::size_t Letter, std::string_view Stops,
                         std::string& Axis) {
        std::size_t End = Letter + 1;
        while (End < Text.size() && Stops.find(Text[End]) == std::string_view::npos)
            ++End;
        if (const auto Number = ModelNumber(Text.substr(Letter + 1, End - Letter - 1)))
            Axis = *Number;
    };
    std::vector<LineCoordinates> Entities;
    std::string X = "0.000", Y = X, Z = X, OldX = X, OldY = X, OldZ = X;
    for (std::size_t I = 1; I < Lines.size(); ++I) {
        const std::string_view Text = std::string_view(Lines[I]).substr(0, 4096);
        for (std::size_t P = 0; P < Text.size(); ++P) {
            if (Text[P] == 'X')
                Scan(Text, P, " YZF", X);
            if (Text[P] == 'Y')
                Scan(Text, P, " ZF", Y);
            if (Text[P] == 'Z')
                Scan(Text, P, " F", Z);
            CoordFound = CoordFound || Text[P] == 'X' || Text[P] == 'Y' || Text[P] == 'Z';
        }
        if (CoordFound) {
            Entities.push_back({OldX, OldY, OldZ, X, Y, Z});
            OldX = X, OldY = Y, OldZ = Z;
        }
    }
    return Entities;
}
