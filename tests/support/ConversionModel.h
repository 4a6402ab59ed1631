#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The six coordinate texts of one LINE: start X, Y, Z, then end X, Y, Z.
using LineCoordinates = std::array<std::string, 6>;

// A slow, plain statement of what the conversion makes of a program's lines,
// for the tests and the fuzzer to hold the program against: every line but
// the first is read as at most its first 4,096 characters; each upper-case X,
// Y and Z starts a scan that walks from the letter to the first of its stop
// characters or the end of the line; from the first coordinate word on, every
// examined line gives one LINE from the previous point to the current one.
inline std::vector<LineCoordinates> ModelConversion(const std::vector<std::string>& Lines,
                                                    bool CoordFound = false) {
    const auto Scan = [](std::string_view Text, std::size_t Letter, std::string_view Stops) {
        std::size_t End = Letter + 1;
        while (End < Text.size() && Stops.find(Text[End]) == std::string_view::npos)
            ++End;
        return std::string(Text.substr(Letter + 1, End - Letter - 1));
    };
    std::vector<LineCoordinates> Entities;
    std::string X = "0.000", Y = X, Z = X, OldX = X, OldY = X, OldZ = X;
    for (std::size_t I = 1; I < Lines.size(); ++I) {
        const std::string_view Text = std::string_view(Lines[I]).substr(0, 4096);
        for (std::size_t P = 0; P < Text.size(); ++P) {
            if (Text[P] == 'X')
                X = Scan(Text, P, " YZF");
            if (Text[P] == 'Y')
                Y = Scan(Text, P, " ZF");
            if (Text[P] == 'Z')
                Z = Scan(Text, P, " F");
            CoordFound = CoordFound || Text[P] == 'X' || Text[P] == 'Y' || Text[P] == 'Z';
        }
        if (CoordFound) {
            Entities.push_back({OldX, OldY, OldZ, X, Y, Z});
            OldX = X, OldY = Y, OldZ = Z;
        }
    }
    return Entities;
}
