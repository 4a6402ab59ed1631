#include "TStrings.h"

#include "Exceptions.h"
#include "Files.h"
#include "OutputFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

// The position of the first CR or LF in Data[From, End), or End. Eight bytes
// are tested at a time: a byte equal to CR or LF turns to zero under XOR, and
// (x - 0x01..) & ~x & 0x80.. marks the zero bytes of x.
std::size_t FindLineBreak(const char* Data, std::size_t From, std::size_t End) {
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    std::size_t I = From;
    for (; I + 8 <= End; I += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, Data + I, 8);
        const std::uint64_t Cr = Word ^ (Ones * '\r');
        const std::uint64_t Lf = Word ^ (Ones * '\n');
        if ((((Cr - Ones) & ~Cr) | ((Lf - Ones) & ~Lf)) & Highs)
            break;
    }
    while (I < End && Data[I] != '\r' && Data[I] != '\n')
        ++I;
    return I;
}

} // namespace

void TStrings::Clear() {
    last_read_ = SIZE_MAX;
    store_.clear();
    lengths_.clear();
    checkpoints_.clear();
    long_lengths_.clear();
}

void TStrings::AddCopyOf(std::string_view Text) {
    Append(std::string(Text));
}

void TStrings::AddCheckpoint(std::size_t Offset) {
    // Count() is an int: the list stops short of INT_MAX lines.
    if (lengths_.size() > static_cast<std::size_t>(INT_MAX) - CheckpointEvery)
        throw std::length_error("Too many lines");
    checkpoints_.push_back(Offset);
}

void TStrings::AddLongLength(std::size_t Length) {
    long_lengths_.push_back({lengths_.size(), Length});
    lengths_.push_back(LongLine);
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
    if (last_read_ != SIZE_MAX && Index == last_read_ + 1)
        return last_read_offset_ + LengthAt(last_read_) + 2;
    std::size_t Block = Index / CheckpointEvery;
    std::size_t Offset = checkpoints_[Block];
    for (std::size_t I = Block * CheckpointEvery; I < Index; ++I)
        Offset += LengthAt(I) + 2;
    return Offset;
}

std::string_view TStrings::Strings(int Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    auto I = static_cast<std::size_t>(Index);
    std::size_t Length = std::min<std::size_t>(LengthAt(I), MaxLineRead);
    last_read_offset_ = OffsetOf(I);
    last_read_ = I;
    return {store_.data() + last_read_offset_, Length};
}

void TStrings::LoadFromFile(const std::string& FileName) {
    GrowableArray<char> Bytes = ReadFileBytes(FileName);
    std::size_t End = Bytes.size();
    if (const void* Nul = std::memchr(Bytes.data(), '\0', End))
        End = static_cast<std::size_t>(static_cast<const char*>(Nul) - Bytes.data());

    TStrings Loaded;
    if (!Loaded.AdoptCrLfText(Bytes, End))
        Loaded.CopyLines(Bytes.data(), End);
    *this = std::move(Loaded);
}

// A text whose every line ends in CR LF, the last one included, is already
// laid out as the store: it becomes the store without a copy. Returns false,
// with the list empty, for any other text.
bool TStrings::AdoptCrLfText(GrowableArray<char>& Bytes, std::size_t End) {
    const char* Data = Bytes.data();
    std::size_t Start = 0;
    while (Start < End) {
        const std::size_t Break = FindLineBreak(Data, Start, End);
        if (Break + 1 >= End || Data[Break] != '\r' || Data[Break + 1] != '\n') {
            Clear();
            return false;
        }
        AppendLength(Start, Break - Start);
        Start = Break + 2;
    }
    Bytes.resize_uninitialized(End);
    Bytes.shrink_to_fit();
    store_ = std::move(Bytes);
    return true;
}

// Appends the lines of Data[0, End), which end in CR LF, a lone LF or a lone
// CR; a break at the very end adds no empty line.
void TStrings::CopyLines(const char* Data, std::size_t End) {
    store_.reserve(End + End / 16 + 2);
    std::size_t Start = 0;
    while (Start < End) {
        const std::size_t Break = FindLineBreak(Data, Start, End);
        Add(std::string_view(Data + Start, Break - Start));
        if (Break == End)
            break;
        const bool CrLf = Data[Break] == '\r' && Break + 1 < End && Data[Break + 1] == '\n';
        Start = Break + (CrLf ? 2 : 1);
    }
    store_.shrink_to_fit();
}

void TStrings::SaveToFile(const std::string& FileName) const {
    OutputFile File(FileName);
    // The store is the file's content; it goes out in large writes.
    constexpr std::size_t Chunk = 8 << 20;
    for (std::size_t Done = 0; Done < store_.size(); Done += Chunk)
        File.Write(store_.data() + Done, std::min(Chunk, store_.size() - Done));
    File.Commit();
}
