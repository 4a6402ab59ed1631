#pragma once

#include <cstdint>
#include <string>

// The conversion state: shared by the window's handlers, the coordinate
// scanners and the DXF writer, which read and write it directly. Texts are
// 8-bit and taken as they stand; a coordinate is the text that followed its
// axis letter in the G-code, never a number.
namespace Run {

// Full path of the chosen G-code file.
inline std::string Cnc_File;
// Full path of the DXF file to write.
inline std::string Dxf_File;
// The current point: the text of the most recent X, Y and Z word.
inline std::string X_New;
inline std::string Y_New;
inline std::string Z_New;
// The previous point: where the next LINE starts.
inline std::string X_Old;
inline std::string Y_Old;
inline std::string Z_Old;
// The G-code line being scanned.
inline std::string Line_Text;
// 0-based index of the G-code line being processed.
inline std::int32_t Line_Index = 0;
// Number of characters in Line_Text: the end of the line for the scanners.
inline std::int32_t Line_Len = 0;
// 1 once any coordinate word has been seen; only the window's first
// activation sets it back to 0.
inline std::int32_t Coord_Found = 0;

} // namespace Run
