// The index of line bounds beneath the line buffer: lookups in any order, an
// append that runs out of memory, the line limit, a move and a clear.

#include "LineIndex.h"
#include "MemoryFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Lengths of every kind, in a mix that puts each kind on either side of
// checkpoints and on them: half bytes (0 to 14), bytes (15 to 254) and long
// lengths.
std::vector<std::size_t> MixedLengths(std::size_t Count) {
    const std::size_t Kinds[] = {0, 1, 7, 14, 15, 16, 200, 254, 255, 256, 4096, 70000};
    std::vector<std::size_t> Lengths;
    std::mt19937 Random(7);
    for (std::size_t I = 0; I < Count; ++I) {
        if (I % LineIndex::CheckpointEvery == 0)
            Lengths.push_back(Kinds[I / LineIndex::CheckpointEvery % std::size(Kinds)]);
        else
            Lengths.push_back(I % 5 == 0 ? Kinds[Random() % std::size(Kinds)] : Random() % 15);
    }
    return Lengths;
}

std::vector<LineIndex::Line> LinesOf(const std::vector<std::size_t>& Lengths) {
    std::vector<LineIndex::Line> Lines;
    std::size_t Offset = 0;
    for (const std::size_t Length : Lengths) {
        Lines.push_back({Offset, Length});
        Offset += Length + LineIndex::BreakSize;
    }
    return Lines;
}

void ExpectLine(const LineIndex& Index, std::size_t I, const LineIndex::Line& Expected) {
    const LineIndex::Line Found = Index.Find(I);
    EXPECT_EQ(Found.Offset, Expected.Offset) << "line " << I;
    EXPECT_EQ(Found.Length, Expected.Length) << "line " << I;
}

TEST(LineIndex, FindsEveryLineInAnyOrder) {
    const std::vector<LineIndex::Line> Lines = LinesOf(MixedLengths(5 * 256 + 3));
    LineIndex Index;
    for (const auto& Line : Lines)
        Index.Append(Line.Offset, Line.Length);
    ASSERT_EQ(Index.Count(), Lines.size());

    std::vector<std::size_t> Order(Lines.size());
    for (std::size_t I = 0; I < Order.size(); ++I)
        Order[I] = I;
    for (const auto& Line : {0, 1}) { // front to back, then shuffled
        if (Line == 1)
            std::shuffle(Order.begin(), Order.end(), std::mt19937(11));
        for (const std::size_t I : Order)
            ExpectLine(Index, I, Lines[I]);
    }
    // Each checkpoint, the lines on either side of it, and back to front.
    for (std::size_t Checkpoint = 0; Checkpoint < Lines.size(); Checkpoint += 256)
        for (const std::size_t I : {Checkpoint, Checkpoint + 255, Checkpoint - 1, Checkpoint + 1})
            if (I < Lines.size())
                ExpectLine(Index, I, Lines[I]);
    for (std::size_t I = Lines.size(); I-- > 0;)
        ExpectLine(Index, I, Lines[I]);
}

// An append that fails at any of its requests for room records nothing:
// every line before it still reads right, and the same append succeeds once
// memory is there again.
TEST(LineIndex, AnAppendThatRunsOutOfMemoryRecordsNothing) {
    const std::vector<LineIndex::Line> Lines = LinesOf(MixedLengths(16 * 256 + 9));
    LineIndex Index;
    int Failed = 0;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
        for (int Granted = 0; Index.Count() == I; ++Granted) {
            FailRoomRequestsAfter(Granted);
            try {
                Index.Append(Lines[I].Offset, Lines[I].Length);
            } catch (const std::bad_alloc&) {
                ++Failed;
                FailRoomRequestsAfter(std::nullopt);
                ASSERT_EQ(Index.Count(), I);
                for (std::size_t Before = I > 300 ? I - 300 : 0; Before < I; ++Before)
                    ExpectLine(Index, Before, Lines[Before]);
            }
        }
        FailRoomRequestsAfter(std::nullopt);
    }
    EXPECT_GT(Failed, 16 * 4) << "each checkpoint fails at each of its steps";
    for (std::size_t I = 0; I < Lines.size(); ++I)
        ExpectLine(Index, I, Lines[I]);
}

// An index records at most MaxCount lines (in this test build a small odd
// number, so that the line past it would take the short path of a half byte):
// a line past it, of any kind, raises "Too many lines" and records nothing.
TEST(LineIndex, ALinePastTheLimitIsRefused) {
    static_assert(LineIndex::MaxCount % 2 == 1 && LineIndex::MaxCount % 256 != 0);
    const std::vector<LineIndex::Line> Lines = LinesOf(MixedLengths(LineIndex::MaxCount));
    LineIndex Index;
    for (const auto& Line : Lines)
        Index.Append(Line.Offset, Line.Length);
    ASSERT_EQ(Index.Count(), LineIndex::MaxCount);

    const std::size_t End = Lines.back().Offset + Lines.back().Length + LineIndex::BreakSize;
    for (const std::size_t Length : {0, 14, 15, 254, 255, 70000}) {
        try {
            Index.Append(End, Length);
            ADD_FAILURE() << "a line of " << Length << " past the limit was recorded";
        } catch (const std::length_error& Error) {
            EXPECT_STREQ(Error.what(), "Too many lines");
        }
        EXPECT_EQ(Index.Count(), LineIndex::MaxCount);
    }
    for (std::size_t I = Lines.size() - 300; I < Lines.size(); ++I)
        ExpectLine(Index, I, Lines[I]);
}

// Moving an index hands its lines over whole: the index moved to finds every
// one, and the index moved from is empty and records anew from its first line.
TEST(LineIndex, AMovedFromIndexIsEmpty) {
    const std::vector<LineIndex::Line> Lines = LinesOf(MixedLengths(2 * 256 + 5));
    LineIndex Index;
    for (const auto& Line : Lines)
        Index.Append(Line.Offset, Line.Length);
    ExpectLine(Index, 300, Lines[300]); // the line found last is remembered

    LineIndex Built(std::move(Index));
    LineIndex Assigned;
    Assigned.Append(0, 9);
    Assigned = std::move(Built);
    for (const LineIndex* Empty : {&Index, &Built})
        EXPECT_EQ(Empty->Count(), 0u);
    ASSERT_EQ(Assigned.Count(), Lines.size());
    for (std::size_t I = 0; I < Lines.size(); ++I)
        ExpectLine(Assigned, I, Lines[I]);

    Index.Append(0, 3);
    Index.Append(5, 300);
    ExpectLine(Index, 0, {0, 3});
    ExpectLine(Index, 1, {5, 300});
}

TEST(LineIndex, ClearLeavesNoLine) {
    LineIndex Index;
    Index.Append(0, 300);
    Index.Clear();
    EXPECT_EQ(Index.Count(), 0u);
    Index.Append(0, 3);
    ExpectLine(Index, 0, {0, 3});
}

} // namespace
