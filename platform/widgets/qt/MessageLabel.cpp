/*
 * A label that breaks its text into lines itself, with QTextLayout. LayOut does the breaking for
 * the height, the size hint, the painting and Lines alike, so that the measured size agrees with
 * what is drawn. Each call lays the text out afresh, from the current text and font.
 */
#include "MessageLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

MessageLabel::MessageLabel(const QString& Text, int MaxWidth, QWidget* Parent)
    : QLabel(Text, Parent), max_width_(MaxWidth) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMaximumWidth(MaxWidth);
}

int MessageLabel::LayOut(QTextLayout& Layout, int Width) const {
    QTextOption Option;
    Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setText(text());
    Layout.setFont(font());
    Layout.setTextOption(Option);
    qreal Height = 0;
    Layout.beginLayout();
    for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
        // The width must be set before the next createLine, since it decides where this line ends
        // and the next one starts.
        Line.setLineWidth(Width);
        Line.setPosition(QPointF(0, Height));
        Height += Line.height();
    }
    Layout.endLayout();
    // Rounded up, so that a fraction of a pixel does not cut the last line.
    return static_cast<int>(std::ceil(Height));
}

QStringList MessageLabel::Lines() const {
    QTextLayout Layout;
    LayOut(Layout, width());
    QStringList Shown;
    for (int I = 0; I < Layout.lineCount(); ++I)
        Shown << text().mid(Layout.lineAt(I).textStart(), Layout.lineAt(I).textLength());
    return Shown;
}

int MessageLabel::heightForWidth(int Width) const {
    QTextLayout Layout;
    return LayOut(Layout, Width);
}

// As wide as the text on one line, up to the largest width.
QSize MessageLabel::sizeHint() const {
    // The extra pixel keeps a text that just fits from wrapping when its fractional width was
    // rounded down.
    const int Natural = fontMetrics().horizontalAdvance(text()) + 1;
    const int Width = std::min(Natural, max_width_);
    return {Width, heightForWidth(Width)};
}

void MessageLabel::paintEvent(QPaintEvent* /*Event*/) {
    QTextLayout Layout;
    LayOut(Layout, width());
    QPainter Painter(this);
    Painter.setPen(palette().color(foregroundRole()));
    Layout.draw(&Painter, QPointF(0, 0));
}
