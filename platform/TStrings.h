#pragma once

#include "GrowableArray.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

// An ordered list of 8-bit text lines, indexed from 0.
//
// All lines are kept in one byte store, each followed by CR LF, exactly as
// they are saved, so that saving is one pass of large writes over the store.
// Each line is known by its length: one byte per line for lines shorter than
// 255 bytes, with the lengths of longer lines kept aside, and the offset of
// every 32nd line kept as a checkpoint. Reading a line sums at most 31
// lengths and hands out a view into the store; adding a line copies its bytes
// to the end of the store. No line costs a heap allocation of its own.
class TStrings {
public:
    // A line is read as at most this many of its first characters.
    static constexpr int MaxLineRead = 4096;

    // Afterwards the list holds no line.
    void Clear();

    // Appends Text unchanged as the new last line; an empty text makes an empty line.
    [[gnu::always_inline]] void Add(std::string_view Text) {
        if (InStore(Text.data())) [[unlikely]]
            AddCopyOf(Text);
        else
            Append(Text);
    }

    // The line at Index (0 <= Index < Count()), without its line break, cut
    // to its first MaxLineRead characters. The view is valid until the list
    // next changes.
    std::string_view Strings(int Index) const;

    int Count() const { return static_cast<int>(lengths_.size()); }

    // Replaces the lines with those of the file, or raises EFOpenError (or
    // EReadError) and leaves the list as it was; a file that changes while
    // it is read is refused. Bytes are taken as they are;
    // CR LF, a lone LF and a lone CR each end a line; a break at the very end
    // adds no empty line; the content ends at the first NUL byte.
    void LoadFromFile(const std::string& FileName);

    // Writes every line followed by CR LF to the file as OutputFile saves it.
    // Raises EFCreateError when the file cannot be created and EWriteError
    // when it cannot be written to the end: a file replaced by rename then
    // keeps its old content, a file written in place is left partly written.
    void SaveToFile(const std::string& FileName) const;

    // The number of bytes SaveToFile writes.
    std::uint64_t SavedSize() const { return store_.size(); }

private:
    static constexpr std::size_t CheckpointEvery = 32;
    static constexpr std::uint8_t LongLine = 255;

    struct LongLength {
        std::size_t Index;
        std::size_t Length;
    };

    // Records the length of a new last line that starts at Offset in the store.
    void AppendLength(std::size_t Offset, std::size_t Length) {
        if (lengths_.size() % CheckpointEvery == 0)
            AddCheckpoint(Offset);
        if (Length < LongLine)
            lengths_.push_back(static_cast<std::uint8_t>(Length));
        else
            AddLongLength(Length);
    }
    // Appends a text that lies outside the store; a failed Append adds nothing.
    [[gnu::always_inline]] void Append(std::string_view Text) {
        const std::size_t Offset = store_.size();
        char* Room = store_.extend(Text.size() + 2);
        if (!Text.empty())
            std::memcpy(Room, Text.data(), Text.size());
        Room[Text.size()] = '\r';
        Room[Text.size() + 1] = '\n';
        try {
            AppendLength(Offset, Text.size());
        } catch (...) {
            store_.resize_uninitialized(Offset);
            throw;
        }
    }
    // Growing the store would move a text that lies in it: it is copied first.
    void AddCopyOf(std::string_view Text);
    bool InStore(const char* Text) const {
        const std::less<const char*> Before;
        return !Before(Text, store_.data()) && Before(Text, store_.data() + store_.size());
    }
    void AddCheckpoint(std::size_t Offset);
    bool AdoptCrLfText(GrowableArray<char>& Bytes, std::size_t End);
    void CopyLines(const char* Data, std::size_t End);
    void AddLongLength(std::size_t Length);
    std::size_t LengthAt(std::size_t Index) const;
    std::size_t OffsetOf(std::size_t Index) const;

    GrowableArray<char> store_;
    GrowableArray<std::uint8_t> lengths_;
    GrowableArray<std::uint64_t> checkpoints_;
    GrowableArray<LongLength> long_lengths_;

    // The line last read and where it starts: reading the next line, as a
    // walk over the list does, costs one addition.
    mutable std::size_t last_read_ = SIZE_MAX;
    mutable std::size_t last_read_offset_ = 0;
};
