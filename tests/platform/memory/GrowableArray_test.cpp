// The growable store on each system's blocks: small blocks from the heap,
// large ones of their own (a mapping on Linux, a reservation committed as it
// grows on Windows), and what a refused request leaves.

#include "GrowableArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

// The byte that every position holds in the tests' arrays.
char ByteAt(std::size_t Index) {
    return static_cast<char>(Index * 131 + Index / 4096);
}

void Fill(GrowableArray<char>& Array, std::size_t From) {
    for (std::size_t I = From; I < Array.size(); ++I)
        Array[I] = ByteAt(I);
}

// The index of the first byte that differs from its value, or Size.
std::size_t FirstWrong(const GrowableArray<char>& Array) {
    for (std::size_t I = 0; I < Array.size(); ++I)
        if (Array[I] != ByteAt(I))
            return I;
    return Array.size();
}

TEST(GrowableArray, KeepsEveryByteAsItGrowsIntoALargeBlockAndShrinksBack) {
    GrowableArray<char> Array;
    std::size_t Size = 0;
    // From the heap, across LargeBlock, and on within the large block.
    for (const std::size_t Step : {std::size_t{100}, MemoryBlock::LargeBlock - 200,
                                   std::size_t{5000}, 3 * MemoryBlock::LargeBlock + 7}) {
        Array.resize_uninitialized(Size + Step);
        Fill(Array, Size);
        Size += Step;
        ASSERT_EQ(FirstWrong(Array), Size);
        ASSERT_GE(Array.capacity(), Size);
    }
    // Shrinking within large blocks, then down to a small one.
    for (const std::size_t Kept : {2 * MemoryBlock::LargeBlock + 3, std::size_t{1000}}) {
        Array.resize_uninitialized(Kept);
        Array.shrink_to_fit();
        ASSERT_EQ(Array.capacity(), MemoryBlock::RoundUp(Kept));
        ASSERT_EQ(FirstWrong(Array), Kept);
    }
    // And growing once more from there.
    Array.resize_uninitialized(2 * MemoryBlock::LargeBlock);
    Fill(Array, 1000);
    EXPECT_EQ(FirstWrong(Array), 2 * MemoryBlock::LargeBlock);
}

TEST(GrowableArray, ARequestBeyondTheMemoryLeavesTheArrayAsItWas) {
    GrowableArray<char> Array;
    Array.resize_uninitialized(MemoryBlock::LargeBlock + 10);
    Fill(Array, 0);
    const std::size_t Capacity = Array.capacity();
    for (const std::size_t Request : {SIZE_MAX / 4, SIZE_MAX - 1}) {
        EXPECT_THROW(Array.reserve(Request), std::bad_alloc);
        EXPECT_EQ(Array.capacity(), Capacity);
        EXPECT_EQ(FirstWrong(Array), MemoryBlock::LargeBlock + 10);
    }
}

} // namespace
