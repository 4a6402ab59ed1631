#pragma once

#include "FormHandler.h"
#include "TForm.h"

#include <QPushButton>

using TButton = QPushButton;

// Wires a button's click to a handler of a form (FormHandler.h).
template <class Form>
void SetOnClick(TButton* Button, Form* Target, void (Form::*Handler)(TObject*)) {
    QObject::connect(Button, &QAbstractButton::clicked, Target,
                     FormHandler(Button, Target, Handler));
}
