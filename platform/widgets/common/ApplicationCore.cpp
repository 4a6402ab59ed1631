// The application object's part that is one source for both systems, each
// with its own TApplication.h, forms and boxes.
#include "ApplicationCore.h"

#include "Messages.h"
#include "TForm.h"

ApplicationCore::ApplicationCore() = default;

ApplicationCore::~ApplicationCore() {
    CloseForms();
}

void ApplicationCore::CloseForms() {
    forms_.clear();
    main_form_ = nullptr;
}

void ApplicationCore::Adopt(std::unique_ptr<TForm> Form) {
    if (!main_form_)
        main_form_ = Form.get();
    forms_.push_back(std::move(Form));
}

void ApplicationCore::Dispatch(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowException(Error);
    }
}

std::string ApplicationCore::MessageOf(const std::exception& Error) {
    return ErrorMessageOf(Error);
}

void ApplicationCore::ShowException(const std::exception& Error) {
    ShowErrorBox(MessageOf(Error));
}
