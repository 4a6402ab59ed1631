#pragma once

#include "ModalBoxes.h"
#include "TForm1.h"

#include <QFileDialog>

#include <string>
#include <vector>

// Drives the main window as a user does, answering every box that opens.

// Answers the file dialog by typing Name and pressing Enter; any other
// window that opens is left to the other answerers, so that it may still
// live when the box that the load raises opens.
inline ModalAnswerer AnswerFileDialogWith(const std::string& Name) {
    return ModalAnswerer([Name](QWidget* Window) { TypeInFileDialog(Window, Name); });
}

// Cancels the file dialog; any other window that opens is left to the other
// answerers.
inline ModalAnswerer CancelFileDialog() {
    return ModalAnswerer([](QWidget* Window) {
        if (auto* Dialog = qobject_cast<QFileDialog*>(Window))
            Dialog->reject();
    });
}

// Clicks "Open_File" and types Name in the dialog; returns the boxes that
// followed, each confirmed with its default button.
inline std::vector<SeenBox> Choose(TForm1& Form, const std::string& Name) {
    ModalBoxDismisser Boxes;
    auto Dialog = AnswerFileDialogWith(Name);
    Form.Open_File->click();
    return Boxes.Seen();
}

// Clicks "Convert"; returns the boxes that followed.
inline std::vector<SeenBox> Convert(TForm1& Form) {
    ModalBoxDismisser Boxes;
    Form.Convert_Start->click();
    return Boxes.Seen();
}
