// How the application object turns a handler's failure into the error box:
// one source for both systems, each with its own TApplication.h and boxes.
#include "Messages.h"
#include "TApplication.h"

void TApplication::Dispatch(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowException(Error);
    }
}

std::string TApplication::MessageOf(const std::exception& Error) {
    return ErrorMessageOf(Error);
}

void TApplication::ShowException(const std::exception& Error) {
    ShowErrorBox(MessageOf(Error));
}
