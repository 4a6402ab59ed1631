// The file dialog: its filter, what a typed or a bare name gives, its
// columns whole at the size it opens at and remembers, and a folder
// listing that opens none of its files (a FIFO, a leased program).

#include "ModalBoxes.h"
#include "TOpenDialog.h"
#include "TempDir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QProcess>
#include <QSettings>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The output of a new run of this program in Folder, with the home folder
// Home, that types Name in the dialog (TOpenDialogInANewRun below).
// What RunAgain says when the new run cannot be started, as under qemu-user
// without binfmt_misc, followed by the reason.
const std::string NotStarted = "not started: ";

std::string RunAgain(const std::string& Home, const std::string& Folder, const std::string& Name) {
    QProcess Run;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("QUELLOR_TEST_HOME", QString::fromStdString(Home));
    Environment.insert("QUELLOR_TYPED_NAME", QString::fromStdString(Name));
    Run.setProcessEnvironment(Environment);
    Run.setWorkingDirectory(QString::fromStdString(Folder));
    Run.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=TOpenDialogInANewRun.DISABLED_ChoosesTheTypedName"});
    if (!Run.waitForStarted(60000))
        return NotStarted + Run.errorString().toStdString();
    Run.waitForFinished(60000);
    return Run.readAllStandardOutput().toStdString();
}

// What the output printed after "Label: " on a line, or the whole output
// when it printed no such line.
std::string Printed(const std::string& Output, const std::string& Label) {
    const std::size_t At = Output.find(Label + ": ");
    if (At == std::string::npos)
        return Output;
    const std::size_t Start = At + Label.size() + 2;
    return Output.substr(Start, Output.find('\n', Start) - Start);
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

    // Two new runs of this program that share a home folder.
    const auto InANewRun = [&](const std::string& Name) {
        return Printed(RunAgain(Dir.File("home"), Dir.Path().string(), Name), "chosen");
    };
    std::filesystem::create_directory(Dir.Path() / "home");
    const std::string First = InANewRun("c.cnc");
    if (First.rfind(NotStarted, 0) == 0)
        GTEST_SKIP() << "a new run of this test program was " << First;
    EXPECT_EQ(First, Dir.File("c.cnc")) << "no memory yet: the current folder";
    EXPECT_EQ(InANewRun(Dir.File("jobs/d.cnc")), Dir.File("jobs/d.cnc"));
    EXPECT_EQ(InANewRun("e.cnc"), Dir.File("jobs/e.cnc")) << "the next run";
}

// Run only by RunAgain, as a new run of the program: prints the size the
// dialog opened at and the name it returned.
TEST(TOpenDialogInANewRun, DISABLED_ChoosesTheTypedName) {
    const std::string Name = std::getenv("QUELLOR_TYPED_NAME");
    TOpenDialog Dialog;
    Dialog.Filter = "Cnc_Mill|*.cnc";
    ModalAnswerer Answer([&](QWidget* Window) {
        std::printf("size: %dx%d\n", Window->width(), Window->height());
        TypeInFileDialog(Window, Name);
    });
    ASSERT_TRUE(Dialog.Execute());
    std::printf("chosen: %s\n", Dialog.FileName.c_str());
}

// Files whose sizes and dates take the widest texts that the dialog writes:
// sizes just below 1024 of a unit, each file modified on the 28th of another
// month of this year at 23:58:58. The large ones are sparse.
void MakeWideEntries(const TempDir& Dir) {
    const std::uintmax_t Sizes[] = {1023, 1048565, 1073731824, 1099500000000};
    const int Year = QDate::currentDate().year();
    for (int Month = 1; Month <= 12; ++Month) {
        const std::string Name = Dir.File("m" + std::to_string(Month) + ".cnc");
        WriteBytes(Name, "");
        std::error_code Error;
        std::filesystem::resize_file(Name, Sizes[Month % 4], Error);
        if (Error)
            std::filesystem::resize_file(Name, Sizes[Month % 3]);
        const timespec Modified{
            QDateTime(QDate(Year, Month, 28), QTime(23, 58, 58)).toSecsSinceEpoch(), 0};
        const timespec Times[2] = {Modified, Modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, Name.c_str(), Times, 0), 0);
    }
}

// Where the size that the user gave the dialog is kept: Qt's own store of
// the dialog's state, under the program's desktop entry.
const char* const RememberedSize = "org.quellor.quellor3d/FileDialogSize";

// Opened over a folder, the dialog shows the size and the date of each file
// whole, and every column without scrolling sideways.
TEST(TOpenDialog, OpensShowingTheSizeAndDateOfEveryFileWhole) {
    TempDir Dir;
    MakeWideEntries(Dir);
    QSettings(QSettings::UserScope, "QtProject").remove(RememberedSize); // never resized
    TOpenDialog Dialog;
    Dialog.Filter = "Cnc_Mill|*.cnc";
    int Listed = 0, Columns = 0, Viewport = 0;
    std::map<std::string, std::pair<int, int>> Widths; // needed and given, of each column
    ModalAnswerer Answer([&](QWidget* Window) {
        TypeInFileDialog(Window, Dir.Path().string()); // opens the folder
        auto* View = Window->findChild<QTreeView*>("treeView");
        auto* Model = Window->findChild<QFileSystemModel*>();
        ASSERT_TRUE(View && Model);
        const QDeadlineTimer Deadline(5000);
        while (Model->rowCount(View->rootIndex()) < 12 && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        (void)Window->grab(); // lays the rows out and paints them
        Listed = Model->rowCount(View->rootIndex());
        const QHeaderView* Header = View->header();
        for (const auto& [Column, Name] : {std::pair{1, "size"}, {3, "date"}})
            Widths[Name] = {static_cast<QAbstractItemView*>(View)->sizeHintForColumn(Column),
                            Header->sectionSize(Column)};
        Columns = Header->length();
        Viewport = View->viewport()->width();
        qobject_cast<QDialog*>(Window)->reject();
    });
    Dialog.Execute();
    ASSERT_EQ(Listed, 12);
    for (const auto& [Name, Width] : Widths)
        EXPECT_LE(Width.first, Width.second) << "the " << Name << " column cuts its text";
    EXPECT_LE(Columns, Viewport) << "every column shows without scrolling sideways";
}

// The size that the user drags the dialog to is the size it opens at next
// time, in this run and the next.
TEST(TOpenDialog, OpensAtTheSizeTheUserGaveIt) {
    QSettings(QSettings::UserScope, "QtProject").remove(RememberedSize);
    const auto OpenAndAnswer = [](const std::function<void(QWidget*)>& Answer) {
        TOpenDialog Dialog;
        Dialog.Filter = "Cnc_Mill|*.cnc";
        ModalAnswerer Answerer([&](QWidget* Window) {
            Answer(Window);
            qobject_cast<QDialog*>(Window)->reject();
        });
        Dialog.Execute();
    };
    QSize Opened, Given, Reopened;
    OpenAndAnswer([&](QWidget* Window) {
        Opened = Window->size();
        Window->resize(Opened + QSize(90, 60));
        Given = Window->size();
    });
    ASSERT_EQ(Given, Opened + QSize(90, 60));
    OpenAndAnswer([&](QWidget* Window) { Reopened = Window->size(); });
    EXPECT_EQ(Reopened, Given) << "in this run";

    TempDir Dir;
    const std::string Size = std::to_string(Given.width()) + "x" + std::to_string(Given.height());
    const std::string NextRun = RunAgain(std::getenv("HOME"), Dir.Path().string(), "a.cnc");
    if (NextRun.rfind(NotStarted, 0) == 0)
        GTEST_SKIP() << "a new run of this test program was " << NextRun;
    EXPECT_EQ(Printed(NextRun, "size"), Size) << "in the next run";
}

// A write lease on a file, held by a child process until the holder ends,
// as a file-sync tool or Samba holds one: an open of the file for reading
// blocks until the lease-break time (45 s) has passed, since the child
// ignores the kernel's request to give the lease up. The user may take one
// on a file of their own, root on any file.
class LeaseHolder {
public:
    explicit LeaseHolder(const std::string& FileName) {
        int Ready[2], Hold[2];
        if (::pipe(Ready) != 0 || ::pipe(Hold) != 0) {
            why_ = std::strerror(errno);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::signal(SIGIO, SIG_IGN);
            const int File = ::open(FileName.c_str(), O_RDONLY);
            const char Taken = File >= 0 && ::fcntl(File, F_SETLEASE, F_WRLCK) == 0 ? 0 : errno;
            (void)!::write(Ready[1], &Taken, 1);
            char Ignored;
            ::close(Hold[1]);
            (void)!::read(Hold[0], &Ignored, 1); // until the parent closes its end
            ::_exit(0);
        }
        ::close(Ready[1]);
        ::close(Hold[0]);
        hold_ = Hold[1];
        char Taken = 1;
        if (::read(Ready[0], &Taken, 1) != 1 || Taken != 0)
            why_ = std::string("no lease: ") + std::strerror(Taken);
        ::close(Ready[0]);
    }
    ~LeaseHolder() {
        ::close(hold_);
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
    }

    // Why the lease could not be taken; empty when it is held.
    const std::string& Unavailable() const { return why_; }

private:
    pid_t child_ = -1;
    int hold_ = -1;
    std::string why_;
};

// The names of the files opened in Folder from the watch's start, as inotify
// reports each open.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& Folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, Folder.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(fd_); }

    std::set<std::string> Opened() const {
        std::set<std::string> Names;
        alignas(inotify_event) char Events[4096];
        for (ssize_t Got; (Got = ::read(fd_, Events, sizeof Events)) > 0;)
            for (char* At = Events; At < Events + Got;) {
                const auto* Event = reinterpret_cast<const inotify_event*>(At);
                if (Event->len > 0)
                    Names.insert(Event->name);
                At += sizeof(inotify_event) + Event->len;
            }
        return Names;
    }

private:
    int fd_;
};

// Listing a folder opens none of its files: one that another program holds
// under a lease and a FIFO, each named as a program, are listed with their
// type at once, and the leased one can be chosen. (Qt's dialog otherwise
// reads the first bytes of each file to learn its type, and the lease holds
// that read, with the window, for 45 s.)
TEST(TOpenDialog, ListsAndHandsOverFilesThatBlockTheirOpenerWithoutOpeningAny) {
    TempDir Dir;
    WriteBytes(Dir.File("leased.cnc"), "%\nX1\n");
    WriteBytes(Dir.File("plain.cnc"), "%\nX2\n");
    ASSERT_EQ(::mkfifo(Dir.File("pipe.cnc").c_str(), 0600), 0);
    const LeaseHolder Lease(Dir.File("leased.cnc"));
    if (!Lease.Unavailable().empty())
        GTEST_SKIP() << Lease.Unavailable();
    const OpenWatch Opens(Dir.Path().string());

    TOpenDialog Dialog;
    Dialog.Filter = "Cnc_Mill|*.cnc";
    std::map<std::string, std::string> Types; // of each name listed before the deadline
    bool InTime = false;
    ModalAnswerer Answer([&](QWidget* Window) {
        TypeInFileDialog(Window, Dir.Path().string()); // opens the folder
        auto* View = Window->findChild<QTreeView*>("treeView");
        auto* Model = Window->findChild<QFileSystemModel*>();
        ASSERT_TRUE(View && Model);
        const QDeadlineTimer Deadline(1000);
        while (Types.size() < 3 && !Deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const QModelIndex Folder = View->rootIndex();
            for (int Row = 0; Row < Model->rowCount(Folder); ++Row) {
                (void)Model->index(Row, 0, Folder).data(Qt::DecorationRole);
                Types[Model->index(Row, 0, Folder).data().toString().toStdString()] =
                    Model->index(Row, 2, Folder).data().toString().toStdString();
            }
            (void)Window->grab(); // paints every row as the user sees it
        }
        InTime = !Deadline.hasExpired();
        TypeInFileDialog(Window, "leased.cnc");
    });
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName, Dir.File("leased.cnc"));
    EXPECT_TRUE(InTime) << "the folder was listed and painted within a second";
    EXPECT_EQ(Types, (std::map<std::string, std::string>{{"leased.cnc", "CNC File"},
                                                         {"pipe.cnc", "Not a regular file"},
                                                         {"plain.cnc", "CNC File"}}));
    EXPECT_EQ(Opens.Opened(), std::set<std::string>{}) << "no file of the folder is opened";
}

TEST(TOpenDialog, CancelKeepsTheEarlierFileName) {
    TOpenDialog Dialog;
    Dialog.FileName = "/earlier/part.cnc";
    ModalAnswerer Answer([](QWidget* Window) { qobject_cast<QDialog*>(Window)->reject(); });
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName, "/earlier/part.cnc");
}

} // namespace
