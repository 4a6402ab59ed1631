#pragma once

#include "TButton.h"
#include "TForm.h"
#include "TGauge.h"

#include <memory>
#include <string>
#include <vector>

// What the window's tests do with the window as a user would, written once
// for both systems' widgets: Qt's (FormTesting.cpp, over ModalBoxes.h) and
// the system's own controls on Windows (win32/FormTesting.cpp). Texts are
// UTF-8, as the program's own.

// What a message box showed before it was dismissed.
struct ShownBox {
    std::string Title;
    std::string Text;
    bool HasIcon = false;
    std::vector<std::string> Buttons;
};

// Confirms every message box that opens while it lives with its default
// button, the way a user does, and keeps what each box showed. It answers
// from a timer that fires inside the box's own event loop, so a box opened
// by a handler that the test calls directly is answered too. One answerer
// at a time.
class BoxAnswerer {
public:
    BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;
    ~BoxAnswerer();

    std::vector<ShownBox> Seen() const;

    struct Answering;

private:
    std::unique_ptr<Answering> answering_;
};

// Shows Form and waits until the system shows it on its screen; false when
// that takes longer than five seconds.
bool ShowAndWait(TForm& Form);

// Whether Form is still shown, once the messages that it has posted itself
// are handled: closing a window of the system's own only posts its close.
bool StillShown(TForm& Form);

// Presses Button as a click of the mouse does: its handler runs through the
// application's dispatch, which shows the error box for a failure.
void Press(TButton& Button);

// Keeps the percentage that Gauge shows each time that it is painted, while
// it lives.
class GaugePaints {
public:
    explicit GaugePaints(TGauge& Gauge);
    GaugePaints(const GaugePaints&) = delete;
    GaugePaints& operator=(const GaugePaints&) = delete;
    ~GaugePaints();

    const std::vector<int>& Painted() const { return painted_; }

    struct Watch;

private:
    std::vector<int> painted_;
    std::unique_ptr<Watch> watch_;
};
