#pragma once

#include "TForm.h"
#include "TOpenDialog.h"
#include "ui_TForm1.h"

#include <cstdint>

// The main window: its controls come from the stored form TForm1.ui; its
// methods are the program's whole behaviour. The handlers and the DXF writer
// live in app/, conversion/ and dxf/, and share the conversion state of Run.h.
class TForm1 : public TForm, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* Parent = nullptr);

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

    TOpenDialog OpenDialog1{this};
};

// The main window, created by the start-up block.
extern TForm1* Form1;
