#pragma once

#include "BusyCursor.h"
#include "TStrings.h"

#include <QWidget>

#include <string>

// The lines of a memo: a TStrings whose load and save, which may hold the
// window's thread for seconds, show the busy cursor until they end
// (BusyCursor.h). A load follows the file dialog, which has just closed over
// the memo's window: the window is painted first. The run before a save
// keeps it painted, and its gauge paints itself: a save paints nothing.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(QWidget* Memo) : memo_(Memo) {}

    void LoadFromFile(const std::string& FileName) {
        RepaintAndShowBusyWhile(memo_->window(), [&] { TStrings::LoadFromFile(FileName); });
    }
    void SaveToFile(const std::string& FileName, const FileRights& Program = {}) const {
        ShowBusyWhile([&] { TStrings::SaveToFile(FileName, Program); });
    }

private:
    QWidget* memo_;
};

// A multi-line text control that the program uses only as a list of lines,
// Lines. It is never shown, draws nothing, takes no keyboard focus and is not
// offered to assistive technology (its form leaves hidden controls out); it
// keeps its place (0 and 1) in the stored form's tab order, where Tab passes
// over it.
class TMemo : public QWidget {
    Q_OBJECT

public:
    explicit TMemo(QWidget* Parent = nullptr) : QWidget(Parent) {
        setFocusPolicy(Qt::NoFocus);
        setVisible(false);
    }

    // Afterwards Lines holds no line.
    void Clear() { Lines.Clear(); }

    TMemoStrings Lines{this};
};
