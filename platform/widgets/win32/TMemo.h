#pragma once

#include "BusyCursor.h"
#include "TForm.h"
#include "TStrings.h"

#include <string>

// The lines of a memo: a TStrings whose load and save, which may hold the
// window's thread for seconds, show the busy cursor until they end
// (BusyCursor.h). A load follows the file dialog, which has just closed over
// the memo's window: the window is painted first. The run before a save
// keeps it painted, and its gauge paints itself: a save paints nothing.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TWinControl& Window) : window_(Window) {}

    void LoadFromFile(const std::string& FileName) {
        RepaintAndShowBusyWhile(window_, [&] { TStrings::LoadFromFile(FileName); });
    }
    void SaveToFile(const std::string& FileName, const FileRights& Program = {}) const {
        ShowBusyWhile([&] { TStrings::SaveToFile(FileName, Program); });
    }

private:
    TWinControl& window_;
};

// A multi-line text control that the program uses only as a list of lines,
// Lines. It is never shown, so it needs no window of the system's: it is the
// list alone, owned by its form.
class TMemo : public TObject {
public:
    explicit TMemo(TWinControl& Parent) : Lines(Parent) {}

    // Afterwards Lines holds no line.
    void Clear() { Lines.Clear(); }

    TMemoStrings Lines;
};
