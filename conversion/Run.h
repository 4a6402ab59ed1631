#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The conversion state: shared by the window's handlers, the coordinate
// scanners and the DXF writer, which read and write it directly. Texts are
// 8-bit and taken as they stand; a coordinate is the decimal number that
// followed its axis letter in the G-code, its characters copied, never
// parsed and written again.
//
// Line_Text and the six coordinates are views: of the G-code buffer's lines,
// or of the start value "0.000". Only a load replaces the buffer, and it sets
// them back to empty texts as the program starts with them, so no view
// outlives the lines that it shows. A run sets them before it reads them.
namespace Run {

// Full path of the chosen G-code file.
inline std::string Cnc_File;
// Full path of the DXF file to write.
inline std::string Dxf_File;
// The current point: the numbers of the most recent X, Y and Z words that
// start with one.
inline std::string_view X_New;
inline std::string_view Y_New;
inline std::string_view Z_New;
// The previous point: where the next LINE starts.
inline std::string_view X_Old;
inline std::string_view Y_Old;
inline std::string_view Z_Old;
// The G-code line being scanned.
inline std::string_view Line_Text;
// 0-based index of the G-code line being processed.
inline std::int32_t Line_Index = 0;
// Number of characters in Line_Text: the end of the line for the scanners.
inline std::int32_t Line_Len = 0;
// 1 once any coordinate word has been seen; only the window's first
// activation sets it back to 0.
inline std::int32_t Coord_Found = 0;

} // namespace Run
