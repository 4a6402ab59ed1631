#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

// The application object: it owns the Qt application and the program's
// forms, runs the event loop, and turns an error raised by an event handler
// into the error box, so that no exception ever crosses Qt's event loop. It
// names the program's desktop entry and gives every window the program's
// icon, the pictures that the program compiles in under :/icons.
class TApplication {
public:
    TApplication(int& Argc, char** Argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Prepares the process for the program's work: a write beyond the file
    // size limit (ulimit -f), or to a pipe that nobody reads any more, then
    // fails like a write to a full disk and is reported, instead of killing
    // the program with SIGXFSZ or SIGPIPE.
    void Initialize();

    // Builds a form and keeps it until the end; the first one created
    // becomes the main window.
    template <class FormClass> void CreateForm(FormClass*& Reference) {
        auto Form = std::make_unique<FormClass>();
        Reference = Form.get();
        Adopt(std::move(Form));
    }

    // Shows the main window and runs the event loop until it is closed.
    int Run();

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

    QApplication qt_;
    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* main_form_ = nullptr;
};

// The one application object, alive for the whole program.
extern TApplication* Application;
