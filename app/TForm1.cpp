#include "TForm1.h"

#include "Run.h"
#include "TButton.h"
#include "Text.h"

using namespace Run;

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* Parent) : TForm(Parent) {
    setObjectName("Form1");
    setupUi(this);
    move(192, 118);
    OpenDialog1.Filter = "Cnc_Mill|*.cnc";
    SetOnActivate(this, &TForm1::FormActivate);
    SetOnClick(Open_File, this, &TForm1::Open_FileClick);
    SetOnClick(Convert_Start, this, &TForm1::Convert_StartClick);
}

void TForm1::FormActivate(TObject* /*Sender*/) {
    Coord_Found = 0;
}

void TForm1::Open_FileClick(TObject* /*Sender*/) {
    if (!OpenDialog1.Execute())
        return;
    // The file is loaded before anything else changes: a file that cannot be
    // read leaves the names and the buffer as they were, as a cancel does.
    G_kod->Lines.LoadFromFile(OpenDialog1.FileName);
    Cnc_File = OpenDialog1.FileName;
    Dxf_File = DropLastCharacters(Cnc_File, 4) + "+3D.dxf";
    File_Name->SetText(Cnc_File);
}
