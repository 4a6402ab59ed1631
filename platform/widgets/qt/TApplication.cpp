#include "TApplication.h"

#include "Messages.h"
#include "TForm.h"

#include <QDir>
#include <QFile>
#include <QIcon>

#include <csignal>

TApplication* Application = nullptr;

TApplication::TApplication(int& Argc, char** Argv) : qt_(Argc, Argv) {
    title_ =
        ApplicationTitleFor(QFile::encodeName(QApplication::applicationFilePath()).toStdString());
    Application = this;
    // The program to a desktop: the entry that its windows belong to, so
    // that a dock shows them under the entry's icon, and its windows' icon,
    // drawn at each size that it is shown at (the pictures under :/icons).
    QGuiApplication::setDesktopFileName(QUELLOR_DESKTOP_ID);
    QIcon Icon;
    for (const QFileInfo& Picture : QDir(":/icons").entryInfoList(QDir::Files))
        Icon.addFile(Picture.filePath());
    QApplication::setWindowIcon(Icon);
}

TApplication::~TApplication() {
    CloseForms();
    Application = nullptr;
}

void TApplication::Initialize() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

int TApplication::Run() {
    if (MainForm())
        MainForm()->show();
    return QApplication::exec();
}
