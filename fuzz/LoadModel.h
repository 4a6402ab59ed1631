#pragma once

#include <string>
#include <string_view>
#include <vector>

// A slow, plain statement of how a file's bytes become lines: the content ends
// at the first NUL byte; CR LF, a lone LF and a lone CR each end a line (LF
// followed by CR is two breaks); a break at the very end adds no empty line.
inline std::vector<std::string> ModelLines(std::string_view Bytes) {
    Bytes = Bytes.substr(0, Bytes.find('\0'));
    std::vector<std::string> Lines;
    std::string Line;
    bool Open = false; // a line has begun that no break has ended yet
    for (std::size_t I = 0; I < Bytes.size(); ++I) {
        const char C = Bytes[I];
        if (C == '\r' || C == '\n') {
            Lines.push_back(Line);
            Line.clear();
            Open = false;
            if (C == '\r' && I + 1 < Bytes.size() && Bytes[I + 1] == '\n')
                ++I;
        } else {
            Line += C;
            Open = true;
        }
    }
    if (Open)
        Lines.push_back(Line);
    return Lines;
}
