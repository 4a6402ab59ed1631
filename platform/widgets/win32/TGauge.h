#pragma once

#include "GaugeProgress.h"
#include "TForm.h"

#include <string>

struct HDC__;

// A horizontal progress bar from 0 to 100 with its percentage written over it.
// The bar fills from the left in blue, the stored form's clBlue, on a white
// ground inside a one-pixel black frame; the text "38%" is centred in the
// form's font, each of its pixels in the inverse colour of what lies
// beneath, so it reads over both parts of the bar. Setting a new whole
// percentage repaints the gauge at once, without waiting for the message
// loop, so that it moves while a long computation holds the thread; setting
// the percentage it already shows paints nothing. It is the system's progress
// bar (msctls_progress32) drawn by the program: assistive technology reads it
// as a progress bar whose value is the percentage. What it shows is
// GaugeProgress's, on every system.
class TGauge : public TControl, public GaugeProgress {
public:
    TGauge(TWinControl& Parent, const TBounds& Bounds);
    ~TGauge() override;

    // Clamps Value into MinValue..MaxValue.
    void SetProgress(int Value);

    // The percentage as the gauge writes it over the bar: "38%".
    std::wstring Text() const;

private:
    friend struct GaugeWindow;
    void Paint(HDC__* Target);

    // The form's font without smoothing, so that every pixel of the text is
    // either text or ground and its inverse reads.
    HFONT__* text_font_ = nullptr;
};
