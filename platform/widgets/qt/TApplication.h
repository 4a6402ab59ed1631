#pragma once

#include "ApplicationCore.h"

#include <QApplication>

// The application object (ApplicationCore.h) on Qt: it owns the Qt
// application and runs its event loop. It names the program's desktop entry
// and gives every window the program's icon, the pictures that the program
// compiles in under :/icons.
class TApplication : public ApplicationCore {
public:
    TApplication(int& Argc, char** Argv);
    ~TApplication();

    // Prepares the process for the program's work: a write beyond the file
    // size limit (ulimit -f), or to a pipe that nobody reads any more, then
    // fails like a write to a full disk and is reported, instead of killing
    // the program with SIGXFSZ or SIGPIPE.
    void Initialize();

    // Shows the main window and runs the event loop until it is closed.
    int Run();

private:
    QApplication qt_;
};

// The one application object, alive for the whole program.
extern TApplication* Application;
