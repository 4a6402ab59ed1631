// The loop of a whole write, alike on every system: short writes are
// continued, errors are told with what was written, and a write that takes
// nothing ends the loop.

#include "WriteWhole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int Success = 0, NoProgress = 5, DiskFull = 28, AskedForEver = 99;

// A system's write that takes at most Most bytes a call, until Failing bytes
// are written (then it fails with Failure), or Silent bytes (then it takes
// nothing and says nothing). A loop that asks again after a write that took
// nothing is told apart from one that stops.
struct FakeWrite {
    std::size_t Most;
    std::size_t Failing = std::string::npos;
    int Failure = Success;
    std::size_t Silent = std::string::npos;
    std::string* Out;
    int SilentCalls = 0;

    int operator()(const char* Bytes, std::size_t Size, std::size_t& Wrote) {
        if (Out->size() >= Failing)
            return Failure;
        if (Out->size() >= Silent) {
            Wrote = 0;
            return ++SilentCalls > 1000 ? AskedForEver : Success;
        }
        Wrote = std::min({Size, Most, Failing - Out->size(), Silent - Out->size()});
        Out->append(Bytes, Wrote);
        return Success;
    }
};

const std::string Data = "G1 X10 Y20 Z-1\nG1 X30 Y20 Z-1\n";

TEST(WriteWhole, ShortWritesAreContinuedUntilEveryByteIsWritten) {
    for (const std::size_t Most :
         {std::size_t{1}, std::size_t{3}, Data.size(), std::size_t{1} << 30}) {
        std::string Out;
        std::size_t Written = 99;
        EXPECT_EQ(WriteWhole(Data.data(), Data.size(), Written, Success, NoProgress,
                             FakeWrite{Most, std::string::npos, Success, std::string::npos, &Out}),
                  Success);
        EXPECT_EQ(Out, Data) << Most;
        EXPECT_EQ(Written, Data.size());
    }
}

TEST(WriteWhole, NothingToWriteWritesNothing) {
    std::string Out;
    std::size_t Written = 99;
    EXPECT_EQ(WriteWhole(Data.data(), 0, Written, Success, NoProgress,
                         FakeWrite{0, 0, DiskFull, 0, &Out}),
              Success);
    EXPECT_EQ(Written, 0u);
}

// A failing write's error is the loop's, with the bytes that went before it.
TEST(WriteWhole, AFailureIsToldWithTheBytesWrittenBeforeIt) {
    std::string Out;
    std::size_t Written = 0;
    EXPECT_EQ(WriteWhole(Data.data(), Data.size(), Written, Success, NoProgress,
                         FakeWrite{4, 10, DiskFull, std::string::npos, &Out}),
              DiskFull);
    EXPECT_EQ(Written, 10u);
    EXPECT_EQ(Out, Data.substr(0, 10));
}

// A write that says it succeeded but took no byte is a failure, not a reason
// to ask again for ever.
TEST(WriteWhole, AWriteThatTakesNothingIsAFailure) {
    for (const std::size_t Before : {std::size_t{0}, std::size_t{7}}) {
        std::string Out;
        std::size_t Written = 99;
        EXPECT_EQ(WriteWhole(Data.data(), Data.size(), Written, Success, NoProgress,
                             FakeWrite{4, std::string::npos, Success, Before, &Out}),
                  NoProgress);
        EXPECT_EQ(Written, Before);
    }
}

} // namespace
