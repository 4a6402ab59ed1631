#pragma once

#include "GrowableArray.h"

#include <cstddef>
#include <cstdint>

// Where each line of a list starts in the list's byte store, and how long it
// is. In the store every line is followed by a two-byte break (CR LF).
//
// A line's length takes one byte when it is shorter than 255; longer lengths
// are kept aside, in the order of their lines. The offset of every 256th line
// is kept as a checkpoint. Finding a line sums at most 255 lengths from its
// checkpoint; finding the line after the one found last costs one addition,
// so that a walk over the list is as fast as the store.
//
// Appending either records the whole line or, when memory runs out or the
// list would count more lines than an int holds, raises and records nothing:
// the index never holds a length without its checkpoint or long length.
class LineIndex {
public:
    static constexpr std::size_t BreakSize = 2;
    static constexpr std::size_t CheckpointEvery = 256;
    static constexpr std::uint8_t LongLine = 255;

    std::size_t Count() const { return lengths_.size(); }

    // Afterwards the index holds no line and no memory.
    void Clear() noexcept;

    // Records a new last line of Length bytes that starts at Offset, where
    // the line before it and its break end. Raises std::bad_alloc or
    // std::length_error ("Too many lines") and records nothing.
    void Append(std::size_t Offset, std::size_t Length) {
        const std::size_t Index = lengths_.size();
        if (Index % CheckpointEvery == 0 || Length >= LongLine || lengths_.room() == 0) [[unlikely]]
            AppendWithRoom(Offset, Length);
        else
            lengths_.push_back_reserved(static_cast<std::uint8_t>(Length));
    }

    // The length of the line at Index (< Count()).
    std::size_t Length(std::size_t Index) const {
        const std::uint8_t Short = lengths_[Index];
        return Short != LongLine ? Short : LongLength(Index);
    }

    // Where the line at Index (< Count()) starts in the store.
    std::size_t Offset(std::size_t Index) const;

private:
    struct LongEntry {
        std::size_t Index;
        std::size_t Length;
    };

    void AppendWithRoom(std::size_t Offset, std::size_t Length);
    std::size_t LongLength(std::size_t Index) const;
    void CheckInvariant() const;

    GrowableArray<std::uint8_t> lengths_;
    GrowableArray<std::uint64_t> checkpoints_;
    GrowableArray<LongEntry> long_lengths_;

    // The line found last and where it starts.
    mutable std::size_t last_found_ = SIZE_MAX;
    mutable std::size_t last_offset_ = 0;
};
