#pragma once

#include "TObject.h"

#include <string>

// The file-open dialog, the same class on both systems; each shows its own
// (qt/TOpenDialog.cpp, win32/TOpenDialog.cpp, which say where it opens and
// what it learns of the files it lists). Filter holds pairs
// "description|pattern", joined by "|", as in "Cnc_Mill|*.cnc" (FileTypes.h):
// the list of file types shows the descriptions and the dialog shows only the
// names that match the chosen pattern. A typed name of a file that does not
// exist, or in a folder that does not exist, is accepted: the load reports
// it. A bare name is taken in the folder that the dialog shows.
class TOpenDialog {
public:
    explicit TOpenDialog(TWinControl* Owner = nullptr) : owner_(Owner) {}

    // Shows the dialog modally, its owner disabled meanwhile; true only when
    // the user confirmed a file, whose full path is then in FileName, in the
    // program's form of names.
    bool Execute();

    std::string Filter;
    std::string FileName;

private:
    TWinControl* owner_;
};
