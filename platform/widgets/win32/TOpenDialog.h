#pragma once

#include <string>

class TWinControl;

// The file-open dialog: the shell's common dialog (IFileOpenDialog). Filter
// holds pairs "description|pattern", joined by "|", as in "Cnc_Mill|*.cnc":
// the list of file types shows the descriptions and the dialog shows only
// the names that match the chosen pattern. A typed name of a file that does
// not exist, or in a folder that does not exist, is accepted: the load
// reports it. The dialog opens where the system's dialog remembers this
// program's last folder, and a bare name is taken in the folder it shows. It
// leaves the program's current folder where it was.
class TOpenDialog {
public:
    explicit TOpenDialog(TWinControl* Owner = nullptr) : owner_(Owner) {}

    // Shows the dialog modally, its owner disabled meanwhile; true only when
    // the user confirmed a file, whose full path is then in FileName, UTF-8.
    bool Execute();

    std::string Filter;
    std::string FileName;

private:
    TWinControl* owner_;
};
