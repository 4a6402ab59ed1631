#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

// The application object: it prepares the process for the system's windows
// and its file dialog (COM), owns the program's forms, runs the message loop,
// and turns an error raised by an event handler into the error box, so that
// no exception ever crosses the system's window procedures.
class TApplication {
public:
    // The program takes no command line: the arguments are not read. The
    // title comes from the executable's path as the system gives it, in UTF-16.
    TApplication(int& Argc, char** Argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Prepares the process for the program's work: the controls of version 6,
    // and windows that the system never replaces by a "not responding" ghost
    // while a run holds the thread, so that the gauge stays seen.
    void Initialize();

    // Builds a form and keeps it until the end; the first one created
    // becomes the main window.
    template <class FormClass> void CreateForm(FormClass*& Reference) {
        auto Form = std::make_unique<FormClass>();
        Reference = Form.get();
        Adopt(std::move(Form));
    }

    // Shows the main window and runs the message loop until it is closed.
    int Run();

    TForm* MainForm() const { return main_form_; }

    // The executable's name as the boxes' caption.
    const std::string& Title() const { return title_; }

    // Runs an event handler; an error that it raises ends it and is shown in
    // the error box, and the program goes on.
    void Dispatch(const std::function<void()>& Handler);

    // Shows an error in the error box.
    void ShowException(const std::exception& Error);

    // The message that the error box shows for an error.
    static std::string MessageOf(const std::exception& Error);

private:
    void Adopt(std::unique_ptr<TForm> Form);

    bool com_ = false;
    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* main_form_ = nullptr;
};

// The one application object, alive for the whole program.
extern TApplication* Application;
