#pragma once

#include "FileRights.h"
#include "GrowableArray.h"
#include "LineIndex.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

// An ordered list of 8-bit text lines, indexed from 0.
//
// All lines are kept in one byte store, each followed by CR LF, exactly as
// they are saved, so that saving is one pass of large writes over the store;
// a LineIndex knows where each line starts. Reading a line hands out a view
// into the store; adding a line copies its bytes to the end of the store. No
// line costs a heap allocation of its own.
class TStrings {
public:
    // StringsCut reads a line as at most this many of its first characters.
    static constexpr int MaxLineRead = 4096;

    // Afterwards the list holds no line, and its memory is given back.
    void Clear() noexcept;

    // Appends Text unchanged as the new last line; an empty text makes an
    // empty line. Raises std::bad_alloc when memory runs out and
    // std::length_error when the list is full, and then adds nothing.
    [[gnu::always_inline]] void Add(std::string_view Text) {
        if (InStore(Text.data())) [[unlikely]]
            AddCopyOf(Text);
        else
            Append(Text);
    }

    // The line at Index (0 <= Index < Count()), whole, without its line
    // break. The view is valid until the list next changes.
    std::string_view Strings(int Index) const;

    // The line at Index as the conversion run reads it:
    // Strings(Index) cut to its first MaxLineRead characters.
    std::string_view StringsCut(int Index) const { return Strings(Index).substr(0, MaxLineRead); }

    int Count() const { return static_cast<int>(index_.Count()); }

    // Replaces the lines with those of the file, or raises EFOpenError (or
    // EReadError, std::bad_alloc, or std::length_error for more lines than a
    // list holds) and leaves the list as it was; a file that changes while it
    // is read is refused. The list remembers the file's rights. Bytes are taken as they are;
    // CR LF, a lone LF and a lone CR each end a line; a break at the very end
    // adds no empty line; the content ends at the first NUL byte.
    void LoadFromFile(const std::string& FileName);

    // Writes every line followed by CR LF to the file as OutputFile saves it,
    // and only returns once the file is on the disk; a new file gets the
    // rights of the file that the lines were made from, Program (the umask
    // takes its share), an existing one keeps its own. Raises EFCreateError
    // when the file cannot be created or given the room, and EWriteError
    // when it cannot be written to the end: a file replaced by rename then
    // keeps its old content, a file written in place is left partly written.
    void SaveToFile(const std::string& FileName, const FileRights& Program = {}) const;

    // The rights of the file that the lines were last loaded from; none for
    // a list never loaded: who may read what a file made from it shows.
    const FileRights& LoadedRights() const { return loaded_rights_; }

    // The number of bytes SaveToFile writes.
    std::uint64_t SavedSize() const { return store_.size(); }

private:
    // Appends a text that lies outside the store.
    [[gnu::always_inline]] void Append(std::string_view Text) {
        const std::size_t Offset = store_.size();
        char* Line = store_.Extend(Text.size() + LineIndex::BreakSize);
        CopyBytes(Line, Text.data(), Text.size());
        Line[Text.size()] = '\r';
        Line[Text.size() + 1] = '\n';
        try {
            index_.Append(Offset, Text.size());
        } catch (...) {
            store_.resize_uninitialized(Offset);
            throw;
        }
    }

    // Copies Size bytes; the short texts that make most of a drawing are
    // copied without a call, in at most two overlapping moves.
    [[gnu::always_inline]] static void CopyBytes(char* To, const char* From, std::size_t Size) {
        if (Size > 16) {
            std::memcpy(To, From, Size);
        } else if (Size >= 8) {
            CopyHeadAndTail<std::uint64_t>(To, From, Size);
        } else if (Size >= 4) {
            CopyHeadAndTail<std::uint32_t>(To, From, Size);
        } else if (Size > 0) {
            To[0] = From[0];
            To[Size / 2] = From[Size / 2];
            To[Size - 1] = From[Size - 1];
        }
    }
    // Copies the first and the last Word of Size bytes, which together cover
    // them all when Size is at most twice the Word's.
    template <class Word>
    [[gnu::always_inline]] static void CopyHeadAndTail(char* To, const char* From,
                                                       std::size_t Size) {
        Word Head, Tail;
        std::memcpy(&Head, From, sizeof Head);
        std::memcpy(&Tail, From + Size - sizeof Tail, sizeof Tail);
        std::memcpy(To, &Head, sizeof Head);
        std::memcpy(To + Size - sizeof Tail, &Tail, sizeof Tail);
    }

    // Growing the store would move a text that lies in it: it is copied first.
    void AddCopyOf(std::string_view Text);
    bool InStore(const char* Text) const {
        const std::less<const char*> Before;
        return !Before(Text, store_.data()) && Before(Text, store_.data() + store_.size());
    }
    void TakeText(GrowableArray<char>& Bytes, std::size_t End);

    GrowableArray<char> store_;
    LineIndex index_;
    FileRights loaded_rights_;
};
