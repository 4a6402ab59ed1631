#pragma once

#include "GrowableArray.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

// The tests' build of the line buffer sets a smaller limit on the lines of an index, one
// that its tests reach.
#ifdef QUELLOR_TEST_MAX_LINES
constexpr std::size_t MaxLineCount = QUELLOR_TEST_MAX_LINES;
#else
constexpr std::size_t MaxLineCount = INT_MAX;
#endif

// Where each line of a list starts in the list's byte store, and how long it
// is. In the store every line is followed by a two-byte break (CR LF).
//
// A length shorter than 15, as most lines of a drawing are, takes half a
// byte; a longer one adds a byte of its own, and one of 255 or more an entry
// in a table of long lengths, in the order of their lines. Every 256th line
// has a checkpoint: its offset and how many lengths of a byte come before it.
// Finding a line sums at most 255 lengths from its checkpoint; finding the
// line after the one found last costs one addition, so that a walk over the
// list is as fast as the store.
//
// Appending either records the whole line or, when memory runs out or the
// index holds MaxCount lines already, raises and records nothing: no array
// ever holds a part of a line without the rest.
class LineIndex {
public:
    static constexpr std::size_t BreakSize = 2;
    static constexpr std::size_t CheckpointEvery = 256;

    // The most lines an index records, so that a count of them fits an int.
    static constexpr std::size_t MaxCount = MaxLineCount;
    static_assert(MaxCount <= INT_MAX);

    struct Line {
        std::size_t Offset;
        std::size_t Length;
    };

    LineIndex() = default;
    // A moved-from index is empty.
    LineIndex(LineIndex&& Other) noexcept { *this = std::move(Other); }
    LineIndex& operator=(LineIndex&& Other) noexcept;

    std::size_t Count() const { return count_; }

    // Afterwards the index holds no line and no memory.
    void Clear() noexcept;

    // Records a new last line of Length bytes that starts at Offset, where
    // the line before it and its break end. Raises std::bad_alloc or
    // std::length_error ("Too many lines") and records nothing.
    //
    // Most lines take only their half byte, in room made before; the others
    // make room first.
    void Append(std::size_t Offset, std::size_t Length) {
        const std::size_t Index = count_;
        if (Index >= MaxCount) [[unlikely]]
            throw std::length_error("Too many lines");
        if (Index % CheckpointEvery == 0 || Length >= Escape ||
            (Index % 2 == 0 && halves_.Room() == 0)) [[unlikely]] {
            AppendWithRoom(Offset, Length);
            return;
        }
        if (Index % 2 == 0)
            halves_.PushBackReserved(static_cast<std::uint8_t>(Length));
        else
            halves_[Index / 2] |= static_cast<std::uint8_t>(Length << 4);
        count_ = Index + 1;
    }

    // The line at Index (< Count()).
    Line Find(std::size_t Index) const;

private:
    static constexpr std::uint8_t Escape = 15; // the half byte of a longer line
    static constexpr std::uint8_t Long = 255;  // its byte, for 255 or more

    struct Checkpoint {
        std::uint64_t Offset;
        std::uint64_t BytesBefore; // lengths of a byte of the lines before
    };
    struct LongEntry {
        std::size_t Index;
        std::size_t Length;
    };

    void AppendWithRoom(std::size_t Offset, std::size_t Length);
    // The length of the line at Index, whose byte, if it has one, is
    // bytes_[Byte]; moves Byte past it.
    std::size_t LengthAt(std::size_t Index, std::size_t& Byte) const;
    void CheckInvariant() const;

    std::size_t count_ = 0;
    GrowableArray<std::uint8_t> halves_; // line 2n in the low half of byte n
    GrowableArray<std::uint8_t> bytes_;
    GrowableArray<LongEntry> long_lengths_;
    GrowableArray<Checkpoint> checkpoints_;

    // The line found last, and the byte of the line after it.
    mutable std::size_t last_index_ = SIZE_MAX;
    mutable Line last_{};
    mutable std::size_t last_next_byte_ = 0;
};
