/*
 * Gives tests a scratch folder and small helpers for reading, writing, dating and identifying
 * files by path. TempDir makes its folder on construction and deletes it on destruction, so paths
 * from File are good only during its lifetime. WriteBytes ends by dating the file back through
 * DateAMinuteBack.
 */
#include "TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

TempDir::TempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "quellor-test-XXXXXX").string();
    // mkdtemp replaces the X's in Pattern itself, so the path is taken from it only afterwards.
    if (!::mkdtemp(Pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = Pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure there instead of throwing out of the
    // destructor.
    std::error_code Ignored;
    std::filesystem::remove_all(path_, Ignored);
}

std::string TempDir::File(const std::string& Name) const {
    return (path_ / Name).string();
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(path_))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::string ReadBytes(const std::string& FileName) {
    std::ifstream In(FileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& FileName, const std::string& Bytes) {
    {
        std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        if (!Out)
            throw std::runtime_error("cannot write " + FileName);
    }
    // The stream is closed by now; a later flush would set the modification time anew.
    if (!DateAMinuteBack(FileName))
        throw std::runtime_error("cannot date " + FileName);
}

bool DateAMinuteBack(const std::string& FileName) {
    // The first entry is the access time, which UTIME_OMIT leaves alone.
    const timespec Times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    return ::utimensat(AT_FDCWD, FileName.c_str(), Times, 0) == 0;
}

std::string DataFile(const std::string& Name) {
    return std::string(QUELLOR_TEST_DATA) + "/" + Name;
}

std::uint64_t FileIndex(const std::string& FileName) {
    struct stat Status = {};
    return ::stat(FileName.c_str(), &Status) == 0 ? Status.st_ino : 0;
}
