/*
 * Records line lengths in up to three tiers and rebuilds a line's offset by adding lengths up from
 * a checkpoint. AppendWithRoom fills the tiers that LengthAt later follows: a half of Escape leads
 * to a byte, and a byte of Long to a table entry. Find passes a byte position through LengthAt and
 * remembers its result in mutable fields, so even const calls of Find on one index must not
 * overlap.
 */
#include "LineIndex.h"

#include <algorithm>
#include <cassert>
#include <utility>

void LineIndex::Clear() noexcept {
    count_ = 0;
    halves_.clear();
    bytes_.clear();
    long_lengths_.clear();
    checkpoints_.clear();
    last_index_ = SIZE_MAX;
}

LineIndex& LineIndex::operator=(LineIndex&& Other) noexcept {
    if (this == &Other)
        return *this;
    count_ = std::exchange(Other.count_, 0);
    halves_ = std::move(Other.halves_);
    bytes_ = std::move(Other.bytes_);
    long_lengths_ = std::move(Other.long_lengths_);
    checkpoints_ = std::move(Other.checkpoints_);
    last_index_ = std::exchange(Other.last_index_, SIZE_MAX);
    last_ = Other.last_;
    last_next_byte_ = Other.last_next_byte_;
    return *this;
}

// Makes room in every array that the line needs before it changes any, so
// that a failure leaves the index as it was.
void LineIndex::AppendWithRoom(std::size_t Offset, std::size_t Length) {
    const std::size_t Index = count_;
    const bool NewCheckpoint = Index % CheckpointEvery == 0;
    const bool NewByte = Index % 2 == 0;
    // A length of 14 fits the half; 20 gives Half 15 and Byte 20; 300 gives Half 15, Byte 255 and
    // a table entry.
    const std::uint8_t Half = Length < Escape ? static_cast<std::uint8_t>(Length) : Escape;
    const std::uint8_t Byte = Length < Long ? static_cast<std::uint8_t>(Length) : Long;

    if (NewByte)
        halves_.MakeRoom(1);
    if (NewCheckpoint)
        checkpoints_.MakeRoom(1);
    if (Half == Escape)
        bytes_.MakeRoom(1);
    if (Byte == Long)
        long_lengths_.MakeRoom(1);

    // Goes before the line's own byte is pushed, so that BytesBefore counts earlier lines only.
    if (NewCheckpoint)
        checkpoints_.PushBackReserved({Offset, bytes_.size()});
    if (Half == Escape)
        bytes_.PushBackReserved(Byte);
    if (Byte == Long)
        long_lengths_.PushBackReserved({Index, Length});
    if (NewByte)
        halves_.PushBackReserved(Half);
    else
        halves_[Index / 2] |= static_cast<std::uint8_t>(Half << 4);
    count_ = Index + 1;
    CheckInvariant();
}

std::size_t LineIndex::LengthAt(std::size_t Index, std::size_t& Byte) const {
    const std::uint8_t Half = (halves_[Index / 2] >> (Index % 2 * 4)) & 0x0F;
    if (Half != Escape)
        return Half;
    const std::uint8_t Length = bytes_[Byte++];
    if (Length != Long)
        return Length;
    const LongEntry* First = long_lengths_.data();
    const LongEntry* Last = First + long_lengths_.size();
    // Lines are appended in rising order, so the table is sorted by Index and a binary search
    // finds the entry.
    const LongEntry* Found = std::lower_bound(
        First, Last, Index, [](const LongEntry& Entry, std::size_t I) { return Entry.Index < I; });
    assert(Found != Last && Found->Index == Index);
    return Found->Length;
}

LineIndex::Line LineIndex::Find(std::size_t Index) const {
    Line Found;
    std::size_t Byte;
    if (last_index_ != SIZE_MAX && Index == last_index_ + 1) {
        Found.Offset = last_.Offset + last_.Length + BreakSize;
        Byte = last_next_byte_;
    } else {
        const Checkpoint& From = checkpoints_[Index / CheckpointEvery];
        Found.Offset = From.Offset;
        Byte = From.BytesBefore;
        for (std::size_t I = Index / CheckpointEvery * CheckpointEvery; I < Index; ++I)
            Found.Offset += LengthAt(I, Byte) + BreakSize;
    }
    Found.Length = LengthAt(Index, Byte);
    last_index_ = Index;
    last_ = Found;
    last_next_byte_ = Byte;
    return Found;
}

// In debug builds: the arrays agree after each line that touched more than
// its half byte.
void LineIndex::CheckInvariant() const {
    assert(halves_.size() == (count_ + 1) / 2);
    // Rounds up, as the halves do: 257 lines need 2 checkpoints and 129 bytes of halves.
    assert(checkpoints_.size() == (count_ + CheckpointEvery - 1) / CheckpointEvery);
    assert(long_lengths_.size() <= bytes_.size());
    assert(long_lengths_.size() == 0 || long_lengths_[long_lengths_.size() - 1].Index < count_);
}
