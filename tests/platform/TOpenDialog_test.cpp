/*
 * Drives TOpenDialog through the Qt file dialog that it shows. Each test sets up a ModalAnswerer
 * before it calls Execute, because a modal dialog holds the caller until it is closed. The
 * answerer's function gets the dialog's window, inspects it or types into it and closes it; the
 * test then checks the result of Execute and FileName.
 */
#include "ModalBoxes.h"
#include "TOpenDialog.h"
#include "TempDir.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

TEST(TOpenDialog, ShowsOnlyTheCncFilterAndKeepsNoTitleOrFolderOfItsOwn) {
    TOpenDialog Dialog;
    Dialog.Filter = "Cnc_Mill|*.cnc";
    QStringList Filters, Types;
    // The starting values all differ from the expected ones, so a dialog that was never shown
    // cannot pass.
    QString Title, Folder, Suffix = "unset";
    bool Resizable = false, Native = true;
    QFileDialog::FileMode Mode = QFileDialog::ExistingFile;
    ModalAnswerer Answer([&](QWidget* Window) {
        auto* Shown = qobject_cast<QFileDialog*>(Window);
        ASSERT_NE(Shown, nullptr);
        Filters = Shown->nameFilters();
        Title = Shown->windowTitle();
        Folder = Shown->directory().absolutePath();
        Suffix = Shown->defaultSuffix();
        Resizable = Shown->isSizeGripEnabled();
        Native = !Shown->testOption(QFileDialog::DontUseNativeDialog);
        Mode = Shown->fileMode();
        // Looks up the type box by its object name in Qt's own dialog; without the box Types stays
        // empty and its check fails.
        auto* TypeBox = Shown->findChild<QComboBox*>("fileTypeCombo");
        for (int I = 0; TypeBox && I < TypeBox->count(); ++I)
            Types << TypeBox->itemText(I);
        Shown->reject();
    });
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Filters, QStringList{"Cnc_Mill (*.cnc)"});
    EXPECT_EQ(Types, QStringList{"Cnc_Mill"});
    // Qt's own caption and the current folder, as when nothing is set.
    EXPECT_EQ(Title, "Open");
    EXPECT_EQ(Folder, QDir::currentPath());
    EXPECT_EQ(Suffix, "");
    EXPECT_TRUE(Resizable);
    EXPECT_FALSE(Native);
    // AnyFile accepts a name that does not exist yet; ExistingFile would refuse it.
    EXPECT_EQ(Mode, QFileDialog::AnyFile);
}

TEST(TOpenDialog, ATypedNameIsAcceptedWhetherOrNotTheFileExists) {
    TempDir Dir;
    WriteBytes(Dir.File("part7.cnc"), "%\n");
    for (const std::string& Name : {Dir.File("part7.cnc"), Dir.File("not there.cnc")}) {
        // A new dialog for each name, so that no FileName carries over.
        TOpenDialog Dialog;
        Dialog.Filter = "Cnc_Mill|*.cnc";
        ModalAnswerer Answer([&](QWidget* Window) { EXPECT_TRUE(TypeInFileDialog(Window, Name)); });
        EXPECT_TRUE(Dialog.Execute()) << Name;
        EXPECT_EQ(Dialog.FileName, Name);
    }
}

TEST(TOpenDialog, CancelKeepsTheEarlierFileName) {
    TOpenDialog Dialog;
    Dialog.FileName = "/earlier/part.cnc";
    ModalAnswerer Answer([](QWidget* Window) { qobject_cast<QDialog*>(Window)->reject(); });
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName, "/earlier/part.cnc");
}

} // namespace
