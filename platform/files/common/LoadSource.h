#pragma once

#include "FileError.h"
#include "FileRights.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The steps of a load that each system takes in its own way: its
// primitives. The load itself (Files.cpp) puts them in order, once for every
// system; posix/LoadSource.cpp and win32/LoadSource.cpp hold each system's,
// and say how their system sees a writer.
//
// Every step returns the reason that refuses the load, or none. A look at the
// file or a read of it that fails raises EReadError with the reason.
class LoadSource {
public:
    LoadSource();
    LoadSource(const LoadSource&) = delete;
    LoadSource& operator=(const LoadSource&) = delete;
    ~LoadSource();

    // Opens the file that FileName names for reading, once every link on the
    // way and the file itself are judged: FileError::NotRegular for anything
    // but a regular file, FileError::InUse for a file that another program
    // holds.
    std::error_code Open(const std::string& FileName);

    // The opened file's rights.
    std::error_code ReadRights(FileRights& Rights);

    // Waits until the file has stood unchanged until the quiet time
    // (QuietTime.h) has passed since its last change:
    // FileError::BeingWritten when it was written meanwhile,
    // FileError::OpenForWriting when another program has it open for
    // writing. Size receives the bytes that it holds.
    std::error_code Settle(std::uint64_t& Size);

    // Reads up to Size bytes from the start of the file; Got says how many.
    std::error_code Read(char* Bytes, std::size_t Size, std::size_t& Got);

    // Whether the file stood unchanged through the read, which gave
    // Bytes[0, Got) where Settle saw Size bytes: FileError::Changed, or
    // FileError::OpenForWriting, when it did not.
    std::error_code Unchanged(const char* Bytes, std::size_t Got, std::uint64_t Size);

    // Keeps the folders that the name led through, for a save into them
    // (ProgramFolders.h).
    void RememberFolders();

private:
    struct State;
    std::unique_ptr<State> state_;
};
