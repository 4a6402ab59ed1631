// The file-open dialog on Qt: Qt's own dialog, which opens in the folder of
// the program chosen last, in this run or an earlier one, so that a bare name
// is taken there. It learns what it shows from names and from the attributes
// that listing reads, never by opening a file, so a file that blocks its
// opener (a FIFO, a file under another program's lease) cannot freeze it; a
// chosen name is judged by the load alone. It opens at the size the user
// last gave it, or else wide enough to show its columns whole
// (FileDialogSize.h).
#include "TOpenDialog.h"

#include "FileDialogSize.h"
#include "FileIconsByName.h"
#include "FileTypes.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace {

// "Cnc_Mill|*.cnc|All|*" as the name filters "Cnc_Mill (*.cnc)", "All (*)":
// Qt's filters part their patterns by spaces.
QStringList NameFilters(const std::string& Filter) {
    QStringList Filters;
    for (const FileType& Type : FileTypes(Filter))
        Filters << QString::fromLocal8Bit(Type.Description) + " (" +
                       QString::fromLocal8Bit(Type.Pattern).replace(';', ' ') + ")";
    return Filters;
}

// The folder of the program chosen last in this run: the dialog opens there.
QString LastFolder;

// Where the dialog opens: the folder of the last program chosen, in this run
// or, in a new run, as Qt's file dialog remembers it for the user (its
// "lastVisited"); empty, for the folder it opens in by itself, when there is
// no such folder.
QString StartFolder() {
    QString Folder = LastFolder;
    if (Folder.isEmpty()) {
        const QSettings Remembered(QSettings::UserScope, "QtProject");
        const QUrl Visited = Remembered.value("FileDialog/lastVisited").toUrl();
        if (Visited.isLocalFile())
            Folder = Visited.toLocalFile();
    }
    return !Folder.isEmpty() && QFileInfo(Folder).isDir() ? Folder : QString();
}

} // namespace

bool TOpenDialog::Execute() {
    // Outlives the dialog, which only borrows it.
    FileIconsByName Icons;
    QFileDialog Dialog(owner_);
    Dialog.setObjectName("OpenDialog1");
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog: the desktops' dialogs do not all accept a typed name
    // of a file that does not exist when they open a file.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setOption(QFileDialog::HideNameFilterDetails);
    Dialog.setNameFilters(NameFilters(Filter));
    // The dialog lists names and attributes and opens no file: a chosen name
    // is judged by the load alone. It lists a FIFO or a device under a
    // matching name too, which the load then refuses, as it refuses one typed.
    Dialog.setIconProvider(&Icons);
    Dialog.setFilter(Dialog.filter() | QDir::System);
    Dialog.setSizeGripEnabled(true);
    if (const QString Folder = StartFolder(); !Folder.isEmpty())
        Dialog.setDirectory(Folder);
    FileDialogSize Size(Dialog);
    const bool Accepted = Dialog.exec() == QDialog::Accepted;
    Size.Remember();
    if (!Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    const QString Chosen = Dialog.selectedFiles().constFirst();
    FileName = QFile::encodeName(Chosen).toStdString();
    // A typed path does not move the dialog: it is moved to the chosen
    // program's folder, which Qt then remembers for the next run.
    if (const QFileInfo Program(Chosen); Program.absoluteDir().exists()) {
        LastFolder = Program.absolutePath();
        Dialog.setDirectory(LastFolder);
    }
    return true;
}
