/*
 * A percentage bar painted by hand: SetProgress stores the clamped value and repaints on a change,
 * and paintEvent draws frame, filling and text from it.
 */
#include "TGauge.h"

#include <QPainter>
#include <algorithm>

TGauge::TGauge(QWidget* Parent) : QWidget(Parent) {
    // paintEvent covers every pixel, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetProgress(int Value) {
    Value = std::clamp(Value, MinValue, MaxValue);
    if (Value == progress_)
        return;
    progress_ = Value;
    repaint();
}

void TGauge::paintEvent(QPaintEvent* /*Event*/) {
    QPainter Painter(this);
    const QRect Frame = rect();
    Painter.fillRect(Frame, Qt::black);
    const QRect Inside = Frame.adjusted(1, 1, -1, -1);
    Painter.fillRect(Inside, Qt::white);
    // Multiplied first, since dividing first would leave 0 for every value below MaxValue.
    const int Filled = Inside.width() * (progress_ - MinValue) / (MaxValue - MinValue);
    Painter.fillRect(QRect(Inside.left(), Inside.top(), Filled, Inside.height()), fore_color_);

    // White drawn in difference mode turns each pixel into its inverse.
    Painter.setCompositionMode(QPainter::CompositionMode_Difference);
    Painter.setPen(Qt::white);
    QFont Font = font();
    Font.setStyleStrategy(QFont::NoAntialias);
    Painter.setFont(Font);
    Painter.drawText(Inside, Qt::AlignCenter, QString::asprintf("%d%%", progress_));
}
