#include "TStrings.h"

#include "Files.h"
#include "OutputFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace {

// The position of the first CR or LF in Data[From, End), or End. Eight bytes
// are tested at a time: a byte equal to CR or LF turns to zero under XOR, and
// (x - 0x01..) & ~x & 0x80.. marks the zero bytes of x, the first of them
// exactly (a borrow only reaches the bytes above a zero byte).
std::size_t FindLineBreak(const char* Data, std::size_t From, std::size_t End) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    std::size_t I = From;
    for (; I + 8 <= End; I += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, Data + I, 8);
        const std::uint64_t Cr = Word ^ (Ones * '\r');
        const std::uint64_t Lf = Word ^ (Ones * '\n');
        const std::uint64_t Found = ((Cr - Ones) & ~Cr) | ((Lf - Ones) & ~Lf);
        if (Found & Highs)
            return I + static_cast<std::size_t>(__builtin_ctzll(Found & Highs)) / 8;
    }
    while (I < End && Data[I] != '\r' && Data[I] != '\n')
        ++I;
    return I;
}

// The position just after the last CR or LF in Data[From, To), or From. The
// zero bytes of x are marked exactly, without a borrow between bytes, by
// ~(((x & 0x7f..) + 0x7f..) | x) & 0x80.., so that the last of them is found.
std::size_t FindLastLineBreak(const char* Data, std::size_t From, std::size_t To) {
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Lows = 0x7f7f7f7f7f7f7f7fULL;
    const auto ZeroBytes = [](std::uint64_t X) { return ~(((X & Lows) + Lows) | X) & ~Lows; };
    std::size_t I = To;
    for (; I >= From + 8; I -= 8) {
        std::uint64_t Word;
        std::memcpy(&Word, Data + I - 8, 8);
        const std::uint64_t Found =
            ZeroBytes(Word ^ (Ones * '\r')) | ZeroBytes(Word ^ (Ones * '\n'));
        if (Found)
            return I - 8 + static_cast<std::size_t>(63 - __builtin_clzll(Found)) / 8 + 1;
    }
    while (I > From && Data[I - 1] != '\r' && Data[I - 1] != '\n')
        --I;
    return I;
}

} // namespace

void TStrings::Clear() noexcept {
    store_.clear();
    index_.Clear();
}

void TStrings::AddCopyOf(std::string_view Text) {
    Append(std::string(Text));
}

std::string_view TStrings::Strings(int Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    const LineIndex::Line Line = index_.Find(static_cast<std::size_t>(Index));
    return {store_.data() + Line.Offset, Line.Length};
}

void TStrings::LoadFromFile(const std::string& FileName) {
    FileRights Rights;
    GrowableArray<char> Bytes;
    const std::size_t Read = ReadFileBytes(
        FileName,
        [&Bytes](std::size_t Size) {
            Bytes.resize_uninitialized(Size);
            return Bytes.data();
        },
        &Rights);
    Bytes.resize_uninitialized(Read);
    std::size_t End = Bytes.size();
    if (const void* Nul = std::memchr(Bytes.data(), '\0', End))
        End = static_cast<std::size_t>(static_cast<const char*>(Nul) - Bytes.data());

    TStrings Loaded;
    Loaded.TakeText(Bytes, End);
    Loaded.loaded_rights_ = std::move(Rights);
    *this = std::move(Loaded);
}

// Makes the text Bytes[0, End) the store, in place: its lines end in CR LF, a
// lone LF or a lone CR, and a break at the very end adds no empty line. A
// first pass indexes the lines where they will stand once every break is CR
// LF; a second pass, from the end, moves each line there and writes its CR LF.
// A text whose lines all end in CR LF already stands there and is not moved.
void TStrings::TakeText(GrowableArray<char>& Bytes, std::size_t End) {
    const char* Data = Bytes.data();
    std::size_t Start = 0;
    std::size_t Added = 0; // bytes that the breaks so far need beyond their own
    bool LastHasBreak = true;
    while (Start < End) {
        const std::size_t Break = FindLineBreak(Data, Start, End);
        index_.Append(Start + Added, Break - Start);
        if (Break == End) {
            Added += LineIndex::BreakSize;
            LastHasBreak = false;
            break;
        }
        const bool CrLf = Data[Break] == '\r' && Break + 1 < End && Data[Break + 1] == '\n';
        Added += CrLf ? 0 : 1;
        Start = Break + (CrLf ? 2 : 1);
    }

    const std::size_t Size = End + Added;
    Bytes.resize_uninitialized(Size);
    char* Text = Bytes.data();
    std::size_t OldEnd = End;  // where the line and its break end in the text
    std::size_t NewEnd = Size; // and where they will end in the store
    for (bool Last = true; OldEnd != NewEnd; Last = false) {
        std::size_t BreakLength = 0;
        if (!Last || LastHasBreak)
            BreakLength =
                Text[OldEnd - 1] == '\n' && OldEnd >= 2 && Text[OldEnd - 2] == '\r' ? 2 : 1;
        const std::size_t OldStart = FindLastLineBreak(Text, 0, OldEnd - BreakLength);
        const std::size_t Length = OldEnd - BreakLength - OldStart;
        const std::size_t NewStart = NewEnd - LineIndex::BreakSize - Length;
        std::memmove(Text + NewStart, Text + OldStart, Length);
        Text[NewStart + Length] = '\r';
        Text[NewStart + Length + 1] = '\n';
        OldEnd = OldStart;
        NewEnd = NewStart;
    }
    Bytes.shrink_to_fit();
    store_ = std::move(Bytes);
}

void TStrings::SaveToFile(const std::string& FileName, const FileRights& Program) const {
    OutputFile File(FileName, store_.size(), Program);
    // The store is the file's content; it goes out in large writes.
    constexpr std::size_t Chunk = 8 << 20;
    for (std::size_t Done = 0; Done < store_.size(); Done += Chunk)
        File.Write(store_.data() + Done, std::min(Chunk, store_.size() - Done));
    File.Commit();
}
