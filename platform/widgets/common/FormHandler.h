#pragma once

#include "TApplication.h"
#include "TObject.h"

#include <functional>

// A form's handler of an event that Sender raises, as a control or the form
// keeps it: it runs through the application's dispatch, so an error it
// raises ends only that handler and is shown in the error box, and the
// program goes on.
template <class Form>
std::function<void()> FormHandler(TObject* Sender, Form* Target, void (Form::*Handler)(TObject*)) {
    return
        [Sender, Target, Handler] { Application->Dispatch([&] { (Target->*Handler)(Sender); }); };
}
