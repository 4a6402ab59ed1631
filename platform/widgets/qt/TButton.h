#pragma once

#include "TApplication.h"
#include "TForm.h"

#include <QPushButton>

using TButton = QPushButton;

// Wires a button's click to a handler of a form. The handler runs through the
// application's dispatch, so an error it raises ends only that handler and is
// shown in the error box.
template <class Form>
void SetOnClick(TButton* Button, Form* Target, void (Form::*Handler)(TObject*)) {
    QObject::connect(Button, &QAbstractButton::clicked, Target, [Button, Target, Handler] {
        Application->Dispatch([&] { (Target->*Handler)(Button); });
    });
}
