#pragma once

#include "GrowableArray.h"

#include <cstdint>
#include <string>
#include <string_view>

// An ordered list of 8-bit text lines, indexed from 0.
//
// The text of all lines is kept in one byte store, without separators, and
// each line is known by its length: one byte per line for lines shorter than
// 255 bytes, with the lengths of longer lines kept aside, and the offset of
// every 32nd line kept as a checkpoint. Reading a line sums at most 31 lengths
// and hands out a view into the store; adding a line copies its bytes to the
// end of the store. No line costs a heap allocation of its own.
class TStrings {
public:
    // A line is read as at most this many of its first characters.
    static constexpr int MaxLineRead = 4096;

    // Afterwards the list holds no line.
    void Clear();

    // Appends Text unchanged as the new last line; an empty text makes an empty line.
    void Add(std::string_view Text);

    // The line at Index (0 <= Index < Count()), without its line break, cut
    // to its first MaxLineRead characters. The view is valid until the list
    // next changes.
    std::string_view Strings(int Index) const;

    int Count() const { return static_cast<int>(lengths_.size()); }

    // Replaces the lines with those of the file, or raises EFOpenError (or
    // EReadError) and leaves the list as it was. Bytes are taken as they are;
    // CR LF, a lone LF and a lone CR each end a line; a break at the very end
    // adds no empty line; the content ends at the first NUL byte.
    void LoadFromFile(const std::string& FileName);

    // Writes every line followed by CR LF to the file, replacing it only once
    // every byte is written. Raises EFCreateError when the file cannot be
    // created and EWriteError when it cannot be written to the end; either
    // way an existing file of that name keeps its content.
    void SaveToFile(const std::string& FileName) const;

    // The number of bytes SaveToFile writes.
    std::uint64_t SavedSize() const { return text_.size() + 2 * lengths_.size(); }

private:
    static constexpr std::size_t CheckpointEvery = 32;
    static constexpr std::uint8_t LongLine = 255;

    struct LongLength {
        std::size_t Index;
        std::size_t Length;
    };

    void AppendLength(std::size_t Offset, std::size_t Length);
    std::size_t LengthAt(std::size_t Index) const;
    std::size_t OffsetOf(std::size_t Index) const;

    GrowableArray<char> text_;
    GrowableArray<std::uint8_t> lengths_;
    GrowableArray<std::uint64_t> checkpoints_;
    GrowableArray<LongLength> long_lengths_;
};
