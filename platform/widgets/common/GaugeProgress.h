#pragma once

#include <algorithm>
#include <string>

// What a gauge shows, on every system: a whole percentage from MinValue to
// MaxValue, the part of the bar that it fills, and the text written over it.
// Each system's TGauge paints it.
class GaugeProgress {
public:
    static constexpr int MinValue = 0;
    static constexpr int MaxValue = 100;

    int Progress() const { return progress_; }

    // The percentage as the gauge writes it over the bar: "38%".
    std::string ProgressText() const { return std::to_string(progress_) + "%"; }

    // How many of a bar's Width pixels, from its left, the percentage fills.
    int FilledWidth(int Width) const {
        return Width * (progress_ - MinValue) / (MaxValue - MinValue);
    }

protected:
    // Takes Value, clamped into MinValue..MaxValue; false when the gauge
    // already shows that percentage, so that nothing need be painted.
    bool TakeProgress(int Value) {
        Value = std::clamp(Value, MinValue, MaxValue);
        if (Value == progress_)
            return false;
        progress_ = Value;
        return true;
    }

private:
    int progress_ = MinValue;
};
