#pragma once

#include "Run.h"

// Sets the conversion state as the program starts with it: every text empty
// and every number 0.
inline void ResetConversionState() {
    Run::Cnc_File.clear();
    Run::Dxf_File.clear();
    Run::X_New = Run::Y_New = Run::Z_New = {};
    Run::X_Old = Run::Y_Old = Run::Z_Old = {};
    Run::Line_Text = {};
    Run::Line_Index = 0;
    Run::Line_Len = 0;
    Run::Coord_Found = 0;
}
