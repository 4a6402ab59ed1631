#include "LineIndex.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <stdexcept>

void LineIndex::Clear() noexcept {
    lengths_.clear();
    checkpoints_.clear();
    long_lengths_.clear();
    last_found_ = SIZE_MAX;
}

// Makes room in every array that the line needs before it changes any, so
// that a failure leaves the index as it was.
void LineIndex::AppendWithRoom(std::size_t Offset, std::size_t Length) {
    const std::size_t Index = lengths_.size();
    const bool Checkpoint = Index % CheckpointEvery == 0;
    const bool Long = Length >= LongLine;
    // Count() is an int: the list stops short of INT_MAX lines.
    if (Index >= static_cast<std::size_t>(INT_MAX))
        throw std::length_error("Too many lines");

    lengths_.make_room(1);
    if (Checkpoint)
        checkpoints_.make_room(1);
    if (Long)
        long_lengths_.make_room(1);

    if (Checkpoint)
        checkpoints_.push_back_reserved(Offset);
    if (Long)
        long_lengths_.push_back_reserved({Index, Length});
    lengths_.push_back_reserved(Long ? LongLine : static_cast<std::uint8_t>(Length));
    CheckInvariant();
}

std::size_t LineIndex::LongLength(std::size_t Index) const {
    const LongEntry* First = long_lengths_.data();
    const LongEntry* Last = First + long_lengths_.size();
    const LongEntry* Found = std::lower_bound(
        First, Last, Index, [](const LongEntry& Entry, std::size_t I) { return Entry.Index < I; });
    assert(Found != Last && Found->Index == Index);
    return Found->Length;
}

std::size_t LineIndex::Offset(std::size_t Index) const {
    std::size_t Result;
    if (last_found_ != SIZE_MAX && Index == last_found_ + 1) {
        Result = last_offset_ + Length(last_found_) + BreakSize;
    } else {
        const std::size_t Block = Index / CheckpointEvery;
        Result = checkpoints_[Block];
        for (std::size_t I = Block * CheckpointEvery; I < Index; ++I)
            Result += Length(I) + BreakSize;
    }
    last_found_ = Index;
    last_offset_ = Result;
    return Result;
}

// In debug builds: the arrays agree after each line that touched more than
// the lengths.
void LineIndex::CheckInvariant() const {
    assert(checkpoints_.size() == (lengths_.size() + CheckpointEvery - 1) / CheckpointEvery);
    assert(lengths_.size() == 0 || lengths_[lengths_.size() - 1] != LongLine ||
           (long_lengths_.size() > 0 &&
            long_lengths_[long_lengths_.size() - 1].Index == lengths_.size() - 1));
}
