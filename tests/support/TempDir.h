#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& Path() const { return path_; }
    // The path of Name in the folder, in the program's own form of names
    // (UTF-8 on Windows too).
    std::string File(const std::string& Name) const;
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path path_;
};

// The bytes of a file, or an empty string when it cannot be read.
std::string ReadBytes(const std::string& FileName);

// Writes a file that was last modified a minute ago (DateAMinuteBack).
void WriteBytes(const std::string& FileName, const std::string& Bytes);

// Sets a file's modification time a minute back, as a program that a user
// picks usually was last modified. The load's quiet time (Files.h) counts from
// the change time as well, which this moves to the present: a program written
// moments before is loaded once that time has passed all the same. False when
// the time cannot be set.
bool DateAMinuteBack(const std::string& FileName);

// What tells the file that FileName names from every other file on its disk
// (its inode or file index), or 0 when it cannot be looked at: a file
// replaced by another has another.
std::uint64_t FileIndex(const std::string& FileName);

// A file of tests/data.
std::string DataFile(const std::string& Name);
