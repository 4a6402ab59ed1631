#include "FileDialogSize.h"

#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

namespace {

// The size and date columns of the detail view, as Qt's file system model
// orders its columns: name, size, type, date.
enum Column { Size = 1, Modified = 3 };

// Where the size the user gave the dialog is kept.
const QString Group = QStringLiteral(QUELLOR_DESKTOP_ID);
const QString SizeKey = QStringLiteral("FileDialogSize");

QSettings QtStore() {
    return QSettings(QSettings::UserScope, QStringLiteral("QtProject"));
}

// The room that the screen leaves for a window.
QSize ScreenRoom() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen ? Screen->availableGeometry().size() : QSize(1024, 768);
}

// The width that View needs to show Text whole in a cell of its own.
int CellWidth(const QTreeView& View, const QString& Text) {
    QStyleOptionViewItem Cell;
    Cell.initFrom(&View);
    Cell.features = QStyleOptionViewItem::HasDisplay;
    Cell.text = Text;
    return View.style()->sizeFromContents(QStyle::CT_ItemViewItem, &Cell, QSize(), &View).width();
}

// The width of the widest size that the model writes: a size just below 1024
// of a unit, in the locale's form ("1,023.99 GiB").
int SizeColumnWidth(const QTreeView& View) {
    const QLocale Locale = QLocale::system();
    int Widest = 0;
    for (qint64 Unit = 1; Unit <= qint64(1) << 40; Unit *= 1024)
        Widest = std::max(Widest,
                          CellWidth(View, Locale.formattedDataSize(Unit * 1023 + Unit / 100 * 99)));
    return Widest;
}

// The width of the widest date that the model writes: the 28th of each month
// of this year at 23:58:58, in the locale's short form.
int DateColumnWidth(const QTreeView& View) {
    const QLocale Locale = QLocale::system();
    const int Year = QDate::currentDate().year();
    int Widest = 0;
    for (int Month = 1; Month <= 12; ++Month)
        Widest = std::max(Widest, CellWidth(View, Locale.toString(QDateTime(QDate(Year, Month, 28),
                                                                            QTime(23, 58, 58)),
                                                                  QLocale::ShortFormat)));
    return Widest;
}

// Widens the size and date columns, where they are narrower, to their widest
// texts and their titles; returns the width that the view's viewport needs to
// show every column without scrolling sideways, with room for a vertical
// scroll bar.
int ShowColumnsWhole(QTreeView& View) {
    QHeaderView& Header = *View.header();
    Header.resizeSection(Size, std::max({Header.sectionSize(Size), SizeColumnWidth(View),
                                         Header.sectionSizeHint(Size)}));
    Header.resizeSection(Modified, std::max({Header.sectionSize(Modified), DateColumnWidth(View),
                                             Header.sectionSizeHint(Modified)}));
    int Columns = 0;
    for (int Section = 0; Section < Header.count(); ++Section)
        if (!Header.isSectionHidden(Section))
            Columns += Header.sectionSize(Section);
    return Columns +
           View.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, View.verticalScrollBar());
}

} // namespace

FileDialogSize::FileDialogSize(QFileDialog& Dialog) : dialog_(Dialog) {
    if (auto* View = Dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        view_width_ = ShowColumnsWhole(*View);
    const QSize Remembered = QtStore().value(Group + "/" + SizeKey).toSize();
    remembered_ = Remembered.isValid();
    if (remembered_)
        Dialog.resize(Remembered.boundedTo(ScreenRoom()).expandedTo(Dialog.minimumSizeHint()));
    Dialog.installEventFilter(this);
}

// Once shown, when its view has its width, the dialog grows by what the view
// lacks to show every column; Qt then centres it over its owner at that size.
bool FileDialogSize::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != &dialog_ || Event->type() != QEvent::Show || opened_.isValid())
        return false;
    auto* View = dialog_.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!remembered_ && View) {
        const int Lacking = std::max(0, view_width_ - View->viewport()->width());
        dialog_.resize(std::min(dialog_.width() + Lacking, ScreenRoom().width()), dialog_.height());
    }
    opened_ = dialog_.size();
    return false;
}

void FileDialogSize::Remember() const {
    if (opened_.isValid() && dialog_.size() != opened_)
        QtStore().setValue(Group + "/" + SizeKey, dialog_.size());
}
