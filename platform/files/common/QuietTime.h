#pragma once

#include <chrono>

// A program changed less than this long ago may still be being written: it is
// loaded only as it has stood unchanged for this long. A writer that rests for
// less between two of its writes is seen, however it sets the file's times;
// one that rests longer cannot be told from one that has finished. Two seconds
// is at least the step of the coarsest clocks that file systems keep times in
// (a second on ext3 and many network servers, two on FAT), so that a write
// after the wait moves a time. A post-processor or an editor writes a program
// in one go, in far less. A user who opens a program at once after saving it
// waits what is left of the two seconds; through the file dialog, seldom any
// of it.
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::chrono::nanoseconds QuietTime = std::chrono::seconds(2);
#else
// A fuzzer writes each of its inputs moments before loading it, hundreds a
// second, and nothing else writes them: its build waits for no writer.
inline constexpr std::chrono::nanoseconds QuietTime = std::chrono::seconds(0);
#endif

// How long a file last changed Since ago is still within its quiet time; a
// change ahead of the clock (Since below zero) waits one full quiet time.
inline std::chrono::nanoseconds QuietLeftAfter(std::chrono::nanoseconds Since) {
    if (Since < std::chrono::nanoseconds::zero())
        return QuietTime;
    return Since < QuietTime ? QuietTime - Since : std::chrono::nanoseconds::zero();
}
