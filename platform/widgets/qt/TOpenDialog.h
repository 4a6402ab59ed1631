#pragma once

#include <string>

class QWidget;

// The file-open dialog. Filter holds pairs "description|pattern", joined by
// "|", as in "Cnc_Mill|*.cnc": the list of file types shows the descriptions
// and the dialog shows only the names that match the chosen pattern. A typed
// name of a file that does not exist is accepted. The dialog opens in the
// folder of the program chosen last, in this run or an earlier one, so that
// a bare name is taken there. It learns what it shows from names and from
// the attributes that listing reads, never by opening a file, so a file that
// blocks its opener (a FIFO, a file under another program's lease) cannot
// freeze it; a chosen name is judged by the load alone. It opens at the size
// the user last gave it, or else wide enough to show its columns whole
// (FileDialogSize.h).
class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* Owner = nullptr) : owner_(Owner) {}

    // Shows the dialog modally; true only when the user confirmed a file,
    // whose full path is then in FileName.
    bool Execute();

    std::string Filter;
    std::string FileName;

private:
    QWidget* owner_;
};
