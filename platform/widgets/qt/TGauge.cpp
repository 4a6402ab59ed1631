/*
 * Draws a percentage bar and reports its value to assistive technology. SetProgress hands the
 * value to GaugeProgress's TakeProgress, and only when that returns true does it repaint and
 * announce the change. GaugeAccessible holds no value of its own: it reads the gauge each time it
 * is asked.
 */
#include "TGauge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// What assistive technology learns of a gauge: a progress bar whose value is
// its percentage, read-only, as Qt's own progress bar offers itself.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(TGauge* Gauge) : QAccessibleWidget(Gauge, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text Kind) const override {
        if (Kind == QAccessible::Value)
            return Gauge()->Text();
        return QAccessibleWidget::text(Kind);
    }

    // Qt finds the value interface only through this call. The cast moves the pointer to the
    // second base class before it becomes a void*.
    void* interface_cast(QAccessible::InterfaceType Kind) override {
        if (Kind == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(Kind);
    }

    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant& /*Value*/) override {} // only the run moves it
    QVariant maximumValue() const override { return TGauge::MaxValue; }
    QVariant minimumValue() const override { return TGauge::MinValue; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TGauge* Gauge() const { return static_cast<TGauge*>(widget()); }
};

QAccessibleInterface* GaugeInterface(const QString& ClassName, QObject* Object) {
    if (ClassName == QLatin1String(TGauge::staticMetaObject.className()))
        return new GaugeAccessible(static_cast<TGauge*>(Object));
    return nullptr;
}

} // namespace

TGauge::TGauge(QWidget* Parent) : QWidget(Parent) {
    [[maybe_unused]] static const bool Installed =
        (QAccessible::installFactory(GaugeInterface), true);
    // Qt then does not erase the background before painting, so paintEvent has to cover every
    // pixel, which its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetProgress(int Value) {
    if (!TakeProgress(Value))
        return;
    repaint();
    if (QAccessible::isActive()) {
        // Sent after the value has changed, so a client that queries currentValue in response
        // reads the new one.
        QAccessibleValueChangeEvent Changed(this, Progress());
        QAccessible::updateAccessibility(&Changed);
    }
}

void TGauge::paintEvent(QPaintEvent* /*Event*/) {
    QPainter Painter(this);
    const QRect Frame = rect();
    Painter.fillRect(Frame, Qt::black);
    // One pixel off each side: a gauge of 102 by 22 leaves 100 by 20 for the bar.
    const QRect Inside = Frame.adjusted(1, 1, -1, -1);
    Painter.fillRect(Inside, Qt::white);
    Painter.fillRect(
        QRect(Inside.left(), Inside.top(), FilledWidth(Inside.width()), Inside.height()),
        fore_color_);

    // White drawn in difference mode turns each pixel into its inverse.
    Painter.setCompositionMode(QPainter::CompositionMode_Difference);
    // Over the blue (0, 0, 255) the text comes out yellow (255, 255, 0), over the white it comes
    // out black.
    Painter.setPen(Qt::white);
    QFont Font = font();
    // Smoothed edges would be partly covered pixels, blended rather than inverted.
    Font.setStyleStrategy(QFont::NoAntialias);
    Painter.setFont(Font);
    Painter.drawText(Inside, Qt::AlignCenter, Text());
}
