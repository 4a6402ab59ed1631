#pragma once

#include "FormHandler.h"
#include "TForm.h"

#include <functional>
#include <string>

// A push button of the system's own (BUTTON), a tab stop.
class TButton : public TControl {
public:
    TButton(TWinControl& Parent, const TBounds& Bounds, const std::wstring& Caption);

    // Runs OnClick, as a click, Space, or Enter while it has the focus does.
    void Click();

    std::function<void()> OnClick;

protected:
    void Notified(unsigned Code) override;
};

// Wires a button's click to a handler of a form (FormHandler.h).
template <class Form>
void SetOnClick(TButton* Button, Form* Target, void (Form::*Handler)(TObject*)) {
    Button->OnClick = FormHandler(Button, Target, Handler);
}
