#pragma once

#include "BusyCursor.h"
#include "TObject.h"
#include "TStrings.h"

#include <string>

// The lines of a memo: a TStrings whose load and save, which may hold the
// window's thread for seconds, show the busy cursor until they end
// (BusyCursor.h). A load follows the file dialog, which has just closed over
// the memo's window: the window is painted first. The run before a save
// keeps it painted, and its gauge paints itself: a save paints nothing.
class TMemoStrings : public TStrings {
public:
    // Shown is the memo's control, or the window that keeps the memo where
    // the memo has no window of its own.
    explicit TMemoStrings(TWinControl& Shown) : shown_(Shown) {}

    void LoadFromFile(const std::string& FileName) {
        RepaintAndShowBusyWhile(shown_, [&] { TStrings::LoadFromFile(FileName); });
    }
    void SaveToFile(const std::string& FileName, const FileRights& Program = {}) const {
        ShowBusyWhile([&] { TStrings::SaveToFile(FileName, Program); });
    }

private:
    TWinControl& shown_;
};
