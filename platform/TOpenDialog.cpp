#include "TOpenDialog.h"

#include <QFile>
#include <QFileDialog>

namespace {

// "Cnc_Mill|*.cnc|All|*" as the name filters "Cnc_Mill (*.cnc)", "All (*)".
QStringList NameFilters(const std::string& Filter) {
    QStringList Parts = QString::fromLocal8Bit(Filter).split('|');
    QStringList Filters;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
        Filters << Parts[I] + " (" + QString(Parts[I + 1]).replace(';', ' ') + ")";
    return Filters;
}

} // namespace

bool TOpenDialog::Execute() {
    QFileDialog Dialog(owner_);
    Dialog.setObjectName("OpenDialog1");
    Dialog.setAcceptMode(QFileDialog::AcceptOpen);
    Dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog: the desktops' dialogs do not all accept a typed name
    // of a file that does not exist when they open a file.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setOption(QFileDialog::HideNameFilterDetails);
    Dialog.setNameFilters(NameFilters(Filter));
    Dialog.setSizeGripEnabled(true);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return false;
    FileName = QFile::encodeName(Dialog.selectedFiles().constFirst()).toStdString();
    return true;
}
