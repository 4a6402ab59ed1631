#pragma once

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TGauge.h"
#include "TMemo.h"
#include "TOpenDialog.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}

// The main window: its controls come from the stored form TForm1.ui; its
// methods are the program's whole behaviour. The handlers and the DXF writer
// live in app/, conversion/ and dxf/, and share the conversion state of Run.h.
// The same source builds the window on both systems: Q_OBJECT marks it for
// Qt's meta-object compiler, and marks nothing where the controls are Win32's.
class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(TWinControl* Parent = nullptr);
    ~TForm1() override;

    // Handlers of the window's events; Sender is ignored.
    void FormActivate(TObject* Sender);
    void Open_FileClick(TObject* Sender);
    void Convert_StartClick(TObject* Sender);

    // Coordinate word scanners: p is the 1-based position of the axis letter in Line_Text.
    void Read_X(std::int32_t p);
    void Read_Y(std::int32_t p);
    void Read_Z(std::int32_t p);

    // The DXF document writer.
    void Write_Header();
    void Write_Line();
    void Write_End();

    // The controls, as the stored form makes them; the window owns them.
    TEdit* File_Name;
    TButton* Open_File;
    TButton* Convert_Start;
    TGauge* Gauge1;
    TMemo* G_kod;
    TMemo* DXF_3D;
    TOpenDialog OpenDialog1{this};

private:
    std::unique_ptr<Ui::TForm1> form_;
};

// The main window, created by the start-up block.
extern TForm1* Form1;

// The DXF file written for a G-code file: its path without the last four
// characters, whatever they are, followed by "+3D.dxf".
std::string Dxf_File_For(const std::string& Program);
