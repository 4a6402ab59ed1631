#include "ModalBoxes.h"
#include "TOpenDialog.h"
#include "TempDir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

TEST(TOpenDialog, ShowsOnlyTheCncFilterAndKeepsNoTitleOrFolderOfItsOwn) {
    TOpenDialog Dialog;
    Dialog.Filter = "Cnc_Mill|*.cnc";
    QStringList Filters, Types;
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
    EXPECT_EQ(Mode, QFileDialog::AnyFile);
}

TEST(TOpenDialog, ATypedNameIsAcceptedWhetherOrNotTheFileExists) {
    TempDir Dir;
    WriteBytes(Dir.File("part7.cnc"), "%\n");
    for (const std::string& Name : {Dir.File("part7.cnc"), Dir.File("not there.cnc")}) {
        TOpenDialog Dialog;
        Dialog.Filter = "Cnc_Mill|*.cnc";
        ModalAnswerer Answer([&](QWidget* Window) { EXPECT_TRUE(TypeInFileDialog(Window, Name)); });
        EXPECT_TRUE(Dialog.Execute()) << Name;
        EXPECT_EQ(Dialog.FileName, Name);
    }
}

// A bare name is taken in the folder of the program chosen before, in the
// same run and in the next one: the dialog opens there.
TEST(TOpenDialog, ABareNameIsTakenInTheLastProgramsFolder) {
    TempDir Dir;
    std::filesystem::create_directory(Dir.Path() / "jobs");
    const auto Choose = [](const std::string& Name) {
        TOpenDialog Dialog;
        Dialog.Filter = "Cnc_Mill|*.cnc";
        ModalAnswerer Answer([&](QWidget* Window) { TypeInFileDialog(Window, Name); });
        return Dialog.Execute() ? Dialog.FileName : "cancelled";
    };
    EXPECT_EQ(Choose(Dir.File("jobs/a.cnc")), Dir.File("jobs/a.cnc"));
    EXPECT_EQ(Choose("b.cnc"), Dir.File("jobs/b.cnc")) << "a second dialog in this run";

    // Two new runs of this program that share a home folder. Under qemu-user
    // without binfmt_misc a new process of it cannot be started.
    const std::string NotStarted = "not started: ";
    const auto InANewRun = [&](const std::string& Name) {
        QProcess Run;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert("QUELLOR_TEST_HOME", QString::fromStdString(Dir.File("home")));
        Environment.insert("QUELLOR_TYPED_NAME", QString::fromStdString(Name));
        Run.setProcessEnvironment(Environment);
        Run.setWorkingDirectory(QString::fromStdString(Dir.Path().string()));
        Run.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_also_run_disabled_tests",
                   "--gtest_filter=TOpenDialogInANewRun.DISABLED_ChoosesTheTypedName"});
        if (!Run.waitForStarted(60000))
            return NotStarted + Run.errorString().toStdString();
        Run.waitForFinished(60000);
        const QString Output = QString::fromLocal8Bit(Run.readAllStandardOutput());
        const qsizetype At = Output.indexOf("chosen: ");
        return At < 0 ? Output.toStdString()
                      : Output.mid(At + 8, Output.indexOf('\n', At) - At - 8).toStdString();
    };
    std::filesystem::create_directory(Dir.Path() / "home");
    const std::string First = InANewRun("c.cnc");
    if (First.rfind(NotStarted, 0) == 0)
        GTEST_SKIP() << "a new run of this test program was " << First;
    EXPECT_EQ(First, Dir.File("c.cnc")) << "no memory yet: the current folder";
    EXPECT_EQ(InANewRun(Dir.File("jobs/d.cnc")), Dir.File("jobs/d.cnc"));
    EXPECT_EQ(InANewRun("e.cnc"), Dir.File("jobs/e.cnc")) << "the next run";
}

// Run only by the test above, as a new run of the program.
TEST(TOpenDialogInANewRun, DISABLED_ChoosesTheTypedName) {
    const std::string Name = std::getenv("QUELLOR_TYPED_NAME");
    TOpenDialog Dialog;
    Dialog.Filter = "Cnc_Mill|*.cnc";
    ModalAnswerer Answer([&](QWidget* Window) { TypeInFileDialog(Window, Name); });
    ASSERT_TRUE(Dialog.Execute());
    std::printf("chosen: %s\n", Dialog.FileName.c_str());
}

TEST(TOpenDialog, CancelKeepsTheEarlierFileName) {
    TOpenDialog Dialog;
    Dialog.FileName = "/earlier/part.cnc";
    ModalAnswerer Answer([](QWidget* Window) { qobject_cast<QDialog*>(Window)->reject(); });
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName, "/earlier/part.cnc");
}

} // namespace
