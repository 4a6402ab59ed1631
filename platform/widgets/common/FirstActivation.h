#pragma once

#include "FormHandler.h"
#include "TObject.h"

#include <functional>

// The handler of a form's first activation: it runs once, when the window
// first receives the focus, and never again (not when the user comes back
// from another program, nor when a box of the program's own closes). Each
// system's form calls Activated whenever its window is activated.
class FirstActivation {
public:
    template <class Form> void SetOnActivate(Form* Target, void (Form::*Handler)(TObject*)) {
        on_activate_ = FormHandler(Target, Target, Handler);
    }

protected:
    // Runs the handler, through the application's dispatch, on the first
    // activation only.
    void Activated() {
        if (activated_)
            return;
        activated_ = true;
        if (on_activate_)
            on_activate_();
    }

private:
    std::function<void()> on_activate_;
    bool activated_ = false;
};
