#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

// What the application object is on every system: it owns the program's
// forms, the first of which is the main window, knows the program's title,
// and turns an error raised by an event handler into the error box, so that
// no exception ever crosses the system's event loop. Each system's
// TApplication adds the preparation of the process and the event loop.
class ApplicationCore {
public:
    ApplicationCore(const ApplicationCore&) = delete;
    ApplicationCore& operator=(const ApplicationCore&) = delete;

    // Builds a form and keeps it until the end; the first one created
    // becomes the main window.
    template <class FormClass> void CreateForm(FormClass*& Reference) {
        auto Form = std::make_unique<FormClass>();
        Reference = Form.get();
        Adopt(std::move(Form));
    }

    TForm* MainForm() const { return main_form_; }

    // The executable's name as the boxes' caption (ApplicationTitleFor).
    const std::string& Title() const { return title_; }

    // Runs an event handler; an error that it raises ends it and is shown in
    // the error box, and the program goes on.
    void Dispatch(const std::function<void()>& Handler);

    // Shows an error in the error box.
    void ShowException(const std::exception& Error);

    // The message that the error box shows for an error.
    static std::string MessageOf(const std::exception& Error);

protected:
    ApplicationCore();
    ~ApplicationCore();

    // Ends the forms, before the system's own application object goes.
    void CloseForms();

    std::string title_;

private:
    void Adopt(std::unique_ptr<TForm> Form);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* main_form_ = nullptr;
};
