#include "TStrings.h"

#include "Exceptions.h"
#include "Files.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

void TStrings::Clear() {
    text_.clear();
    lengths_.clear();
    checkpoints_.clear();
    long_lengths_.clear();
}

void TStrings::AppendLength(std::size_t Offset, std::size_t Length) {
    std::size_t Index = lengths_.size();
    if (Index == static_cast<std::size_t>(INT_MAX))
        throw std::length_error("Too many lines");
    if (Index % CheckpointEvery == 0)
        checkpoints_.push_back(Offset);
    if (Length < LongLine) {
        lengths_.push_back(static_cast<std::uint8_t>(Length));
    } else {
        lengths_.push_back(LongLine);
        long_lengths_.push_back({Index, Length});
    }
}

void TStrings::Add(std::string_view Text) {
    std::size_t Offset = text_.size();
    AppendLength(Offset, Text.size());
    text_.append(Text.data(), Text.size());
}

std::size_t TStrings::LengthAt(std::size_t Index) const {
    std::uint8_t Short = lengths_[Index];
    if (Short != LongLine)
        return Short;
    const LongLength* First = long_lengths_.data();
    const LongLength* Last = First + long_lengths_.size();
    const LongLength* Found = std::lower_bound(
        First, Last, Index, [](const LongLength& Entry, std::size_t I) { return Entry.Index < I; });
    return Found->Length;
}

std::size_t TStrings::OffsetOf(std::size_t Index) const {
    std::size_t Block = Index / CheckpointEvery;
    std::size_t Offset = checkpoints_[Block];
    for (std::size_t I = Block * CheckpointEvery; I < Index; ++I)
        Offset += LengthAt(I);
    return Offset;
}

std::string_view TStrings::Strings(int Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    auto I = static_cast<std::size_t>(Index);
    std::size_t Length = std::min<std::size_t>(LengthAt(I), MaxLineRead);
    return {text_.data() + OffsetOf(I), Length};
}

void TStrings::LoadFromFile(const std::string& FileName) {
    TStrings Loaded;
    Loaded.text_ = ReadFileBytes(FileName);
    GrowableArray<char>& Bytes = Loaded.text_;

    std::size_t End = Bytes.size();
    if (const void* Nul = std::memchr(Bytes.data(), '\0', End))
        End = static_cast<std::size_t>(static_cast<const char*>(Nul) - Bytes.data());

    // Each line's bytes move down over the line breaks before them, so the
    // store ends up holding the lines alone, in the memory the file was read into.
    char* Data = Bytes.data();
    std::size_t Read = 0;
    std::size_t Written = 0;
    while (Read < End) {
        std::size_t Break = Read;
        while (Break < End && Data[Break] != '\r' && Data[Break] != '\n')
            ++Break;
        std::size_t Length = Break - Read;
        if (Written != Read)
            std::memmove(Data + Written, Data + Read, Length);
        Loaded.AppendLength(Written, Length);
        Written += Length;
        if (Break == End)
            break;
        bool CrLf = Data[Break] == '\r' && Break + 1 < End && Data[Break + 1] == '\n';
        Read = Break + (CrLf ? 2 : 1);
    }
    Bytes.resize_uninitialized(Written);
    Bytes.shrink_to_fit();

    std::swap(text_, Loaded.text_);
    std::swap(lengths_, Loaded.lengths_);
    std::swap(checkpoints_, Loaded.checkpoints_);
    std::swap(long_lengths_, Loaded.long_lengths_);
}

void TStrings::SaveToFile(const std::string& FileName) const {
    FileReplacement File(FileName);

    // Lines are gathered with their CR LF into large blocks, so that a
    // document of millions of lines is written in a few hundred writes.
    constexpr std::size_t BlockSize = 1 << 20;
    GrowableArray<char> Block;
    Block.reserve(BlockSize);
    const char* Text = text_.data();
    for (std::size_t I = 0; I < lengths_.size(); ++I) {
        std::size_t Length = LengthAt(I);
        if (Block.size() + Length + 2 > BlockSize) {
            File.Write(Block.data(), Block.size());
            Block.resize_uninitialized(0);
        }
        if (Length + 2 > BlockSize)
            File.Write(Text, Length);
        else
            Block.append(Text, Length);
        Block.append("\r\n", 2);
        Text += Length;
    }
    File.Write(Block.data(), Block.size());
    File.Commit();
}
