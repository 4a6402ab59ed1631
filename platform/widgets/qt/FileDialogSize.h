#pragma once

#include <QObject>
#include <QSize>

class QFileDialog;

// The size of Qt's own file dialog, which cuts its columns by itself: it sizes
// them for texts shorter than those it shows ("187…KiB", "16 Dec…:59:30").
//
// At opening, the size and date columns of the detail view are as wide as
// the widest size and date that the user's locale writes, and the dialog as
// large as the user last made it, or else as large as Qt makes it and wide
// enough to show every column whole (within the screen). The size the user
// gives it is kept in Qt's own store of the file dialog's state, the user's
// QtProject settings, under the program's desktop entry: the program keeps
// no settings file of its own.
class FileDialogSize : public QObject {
public:
    // Sizes Dialog, whose options are all set, for its opening.
    explicit FileDialogSize(QFileDialog& Dialog);

    // Keeps the dialog's size for the next opening, when the user changed it
    // from the size it opened at.
    void Remember() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QFileDialog& dialog_;
    // The width the detail view needs to show every column.
    int view_width_ = 0;
    bool remembered_ = false;
    QSize opened_;
};
