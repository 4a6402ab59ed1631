#include "Messages.h"
#include "Run.h"
#include "TForm1.h"

#include <cmath>
#include <new>
#include <stdexcept>

using namespace Run;

namespace {

// "Process completed successfully".
constexpr const char* Completion_Message = "Процесс завершен успешно";

} // namespace

// The conversion run: one synchronous pass over the G-code buffer that writes
// one LINE for each examined line from the first coordinate word on, saves the
// DXF document, tells the user and closes the window.
//
// A drawing too large for the memory that the process can get stops the run
// with "Out of memory", and one of more lines than a list may count with "Too
// many lines"; either way the part of it already made is given back: a
// drawing that cannot be held whole can never be saved.
void TForm1::Convert_StartClick(TObject* /*Sender*/) try {
    std::int32_t Line_Count;

    DXF_3D->Clear();
    X_Old = "0.000";
    Y_Old = "0.000";
    Z_Old = "0.000";
    X_New = "0.000";
    Y_New = "0.000";
    Z_New = "0.000";
    Write_Header();

    // The first line of the program is never examined.
    Line_Index = 1;
    Line_Count = G_kod->Lines.Count();
    while (Line_Index < Line_Count) {
        Line_Text = G_kod->Lines.StringsCut(Line_Index);
        Line_Len = static_cast<std::int32_t>(Line_Text.size());

        // The walk tests every character, also those of a word that a scanner
        // has just read: a "Y" that ends an X word is found as a Y word in turn.
        for (std::int32_t p = 1; p <= Line_Len; ++p) {
            const char Letter = Line_Text[static_cast<std::size_t>(p - 1)];
            if (Letter < 'X' || Letter > 'Z')
                continue; // none of the three tests can pass
            if (Letter == 'X') {
                Read_X(p);
                Coord_Found = 1;
            }
            if (Letter == 'Y') {
                Read_Y(p);
                Coord_Found = 1;
            }
            if (Letter == 'Z') {
                Read_Z(p);
                Coord_Found = 1;
            }
        }

        Line_Index = Line_Index + 1;
        // Rounded to nearest, a half to the even neighbour: 37.5 gives 38, 62.5 gives 62.
        Gauge1->SetProgress(static_cast<int>(std::rint(Line_Index * 100.0 / Line_Count)));

        if (Coord_Found == 1)
            Write_Line();
    }

    Write_End();
    ShowMessage(Completion_Message);
    Close();
} catch (const std::bad_alloc&) {
    DXF_3D->Clear();
    throw;
} catch (const std::length_error&) {
    DXF_3D->Clear();
    throw;
}
