#pragma once

#include "ApplicationCore.h"

// The application object (ApplicationCore.h) on Win32: it prepares the
// process for the system's windows and its file dialog (COM) and runs the
// message loop.
class TApplication : public ApplicationCore {
public:
    // The program takes no command line: the arguments are not read. The
    // title comes from the executable's path as the system gives it, in UTF-16.
    TApplication(int& Argc, char** Argv);
    ~TApplication();

    // Prepares the process for the program's work: the controls of version 6,
    // and windows that the system never replaces by a "not responding" ghost
    // while a run holds the thread, so that the gauge stays seen.
    void Initialize();

    // Shows the main window and runs the message loop until it is closed.
    int Run();

private:
    bool com_ = false;
};

// The one application object, alive for the whole program.
extern TApplication* Application;
