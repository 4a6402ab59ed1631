#pragma once

#include "GaugeProgress.h"

#include <QColor>
#include <QWidget>

// A horizontal progress bar from 0 to 100 with its percentage written over it.
// The bar fills from the left in blue, the stored form's clBlue, on a white ground inside a
// one-pixel black frame; the text "38%" is centred, each of its pixels in the
// inverse colour of what lies beneath, so it reads over both parts of the bar.
// Setting a new whole percentage repaints the gauge at once, without waiting
// for the event loop, so that it moves while a long computation holds the
// GUI thread; setting the percentage it already shows paints nothing.
// To assistive technology it is a progress bar whose value is the percentage,
// and it announces each change of the percentage as Qt's progress bar does.
// What it shows is GaugeProgress's, on every system.
class TGauge : public QWidget, public GaugeProgress {
    Q_OBJECT

public:
    explicit TGauge(QWidget* Parent = nullptr);

    // Clamps Value into MinValue..MaxValue.
    void SetProgress(int Value);

    // The percentage as the gauge writes it over the bar: "38%".
    QString Text() const { return QString::fromStdString(ProgressText()); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QColor fore_color_{Qt::blue};
};
