#include "TForm1.h"

#include "Run.h"
#include "TForm1Position.h"
#include "Text.h"
#include "ui_TForm1.h"

using namespace Run;

TForm1* Form1 = nullptr;

TForm1::TForm1(TWinControl* Parent) : TForm(Parent), form_(std::make_unique<Ui::TForm1>()) {
    // The form is named after its variable, as the framework names forms;
    // setupUi keeps a name that is set before it.
    SetName("Form1");
    form_->setupUi(this);
    File_Name = form_->File_Name;
    Open_File = form_->Open_File;
    Convert_Start = form_->Convert_Start;
    Gauge1 = form_->Gauge1;
    G_kod = form_->G_kod;
    DXF_3D = form_->DXF_3D;
    // A stored form's position is not applied by setupUi, which only sizes a
    // top-level window.
    SetPosition(Ui::TForm1Position::Left, Ui::TForm1Position::Top);
    OpenDialog1.Filter = "Cnc_Mill|*.cnc";
    SetOnActivate(this, &TForm1::FormActivate);
    SetOnClick(Open_File, this, &TForm1::Open_FileClick);
    SetOnClick(Convert_Start, this, &TForm1::Convert_StartClick);
}

TForm1::~TForm1() = default;

std::string Dxf_File_For(const std::string& Program) {
    return DropLastCharacters(Program, 4) + "+3D.dxf";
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
    // The run's texts view the lines that the load has just replaced.
    Line_Text = {};
    Line_Len = 0;
    X_New = Y_New = Z_New = {};
    X_Old = Y_Old = Z_Old = {};
    Cnc_File = OpenDialog1.FileName;
    Dxf_File = Dxf_File_For(Cnc_File);
    File_Name->SetText(Cnc_File);
}
