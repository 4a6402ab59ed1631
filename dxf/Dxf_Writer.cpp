#include "Run.h"
#include "TForm1.h"

using namespace Run;

namespace {

// Every LINE lies on layer "0", the layer that each DXF reader knows without
// a layer table.
constexpr const char* Layer_Name = "0";

} // namespace

// The head: empty HEADER, TABLES and BLOCKS sections, then the ENTITIES
// section up to the group code of its first record.
void TForm1::Write_Header() {
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("SECTION");
    DXF_3D->Lines.Add("2");
    DXF_3D->Lines.Add("HEADER");
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("ENDSEC");
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("SECTION");
    DXF_3D->Lines.Add("2");
    DXF_3D->Lines.Add("TABLES");
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("ENDSEC");
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("SECTION");
    DXF_3D->Lines.Add("2");
    DXF_3D->Lines.Add("BLOCKS");
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("ENDSEC");
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("SECTION");
    DXF_3D->Lines.Add("2");
    DXF_3D->Lines.Add("ENTITIES");
    DXF_3D->Lines.Add("0");
}

// One LINE from the previous point to the current point; afterwards the
// previous point is the current point.
void TForm1::Write_Line() {
    DXF_3D->Lines.Add("LINE");
    DXF_3D->Lines.Add("  8");
    DXF_3D->Lines.Add(Layer_Name);
    DXF_3D->Lines.Add(" 10");
    DXF_3D->Lines.Add(X_Old);
    DXF_3D->Lines.Add(" 20");
    DXF_3D->Lines.Add(Y_Old);
    DXF_3D->Lines.Add(" 30");
    DXF_3D->Lines.Add(Z_Old);
    DXF_3D->Lines.Add(" 11");
    DXF_3D->Lines.Add(X_New);
    DXF_3D->Lines.Add(" 21");
    DXF_3D->Lines.Add(Y_New);
    DXF_3D->Lines.Add(" 31");
    DXF_3D->Lines.Add(Z_New);
    DXF_3D->Lines.Add("  0");
    X_Old = X_New;
    Y_Old = Y_New;
    Z_Old = Z_New;
}

// The tail, then the whole document saved as the DXF file: a new drawing is
// no more readable or writable to others than the program it was made from.
void TForm1::Write_End() {
    DXF_3D->Lines.Add("ENDSEC");
    DXF_3D->Lines.Add("0");
    DXF_3D->Lines.Add("EOF");
    DXF_3D->Lines.SaveToFile(Dxf_File, G_kod->Lines.LoadedRights());
}
