// The gauge: its range, when it repaints (at once, and only when the whole
// percentage changes) and how it draws its bar and its text.

#include "TGauge.h"
#include "Windows.h"

#include <QEvent>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

TEST(TGauge, ClampsIntoZeroToHundred) {
    TGauge Gauge;
    const std::pair<int, int> Cases[] = {{38, 38}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
    for (auto [Set, Shown] : Cases) {
        Gauge.SetProgress(Set);
        EXPECT_EQ(Gauge.Progress(), Shown) << "set " << Set;
    }
}

TEST(TGauge, RepaintsAtOnceAndOnlyWhenThePercentageChanges) {
    TGauge Gauge;
    Gauge.resize(457, 25);
    Gauge.show();
    ASSERT_TRUE(WaitForExposed(Gauge));
    PaintCounter Counter;
    Gauge.installEventFilter(&Counter);

    Gauge.SetProgress(25);
    EXPECT_EQ(Counter.Paints, 1) << "painted before the event loop runs";
    Gauge.SetProgress(25);
    Gauge.SetProgress(130);
    Gauge.SetProgress(100);
    EXPECT_EQ(Counter.Paints, 2) << "25 again and 100 after 100 paint nothing";
}

TEST(TGauge, DrawsABlueBarOnWhiteInABlackFrameWithTheTextInverted) {
    TGauge Gauge;
    Gauge.resize(457, 25);
    Gauge.SetProgress(50);
    const QImage Image = Gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);

    EXPECT_EQ(QColor(Image.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(Image.pixel(456, 24)), QColor(Qt::black));
    EXPECT_EQ(QColor(Image.pixel(5, 12)), QColor(Qt::blue)) << "filled from the left";
    EXPECT_EQ(QColor(Image.pixel(450, 12)), QColor(Qt::white));

    // Around the centred "50%", the text over blue is yellow and over white is black.
    QSet<QRgb> Colours;
    for (int X = 180; X < 280; ++X)
        for (int Y = 2; Y < 23; ++Y)
            Colours.insert(Image.pixel(X, Y) & 0xFFFFFF);
    EXPECT_TRUE(Colours.contains(0xFFFF00)) << "inverse of blue";
    EXPECT_TRUE(Colours.contains(0x000000)) << "inverse of white";
    Colours -= QSet<QRgb>{0x0000FF, 0xFFFFFF, 0xFFFF00, 0x000000};
    EXPECT_TRUE(Colours.isEmpty()) << "each text pixel is the exact inverse of the bar";
}

} // namespace
