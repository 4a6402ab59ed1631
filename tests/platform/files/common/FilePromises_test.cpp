// The promises of the load and the save that every system keeps, held by one
// suite that runs on each: a new drawing, a replacement, a file written in
// place, a refusal and its reason, the room asked for before the first byte,
// and a save that stops short leaving the old drawing. What only one system
// can show (rights, leases, links on sticks, the order of the flushes) is in
// that system's own suite.

#include "Exceptions.h"
#include "FileError.h"
#include "Files.h"
#include "OutputFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

// The system's error for a name whose folder does not exist.
std::error_code NoSuchFolder() {
#ifdef _WIN32
    return SystemError(ERROR_PATH_NOT_FOUND);
#else
    return SystemError(ENOENT);
#endif
}

// The reason that refuses the load of a folder: Linux tells a folder in the
// system's own words.
std::error_code AFolderToLoad() {
#ifdef _WIN32
    return FileError::NotRegular;
#else
    return SystemError(EISDIR);
#endif
}

std::string Save(const std::string& FileName, const std::string& Bytes) {
    try {
        OutputFile File(FileName, Bytes.size());
        File.Write(Bytes.data(), Bytes.size());
        File.Commit();
        return "saved";
    } catch (const Exception& Error) {
        return Error.Message();
    }
}

std::string Load(const std::string& FileName) {
    std::string Bytes;
    try {
        const std::size_t Size = ReadFileBytes(FileName, [&](std::size_t Room) {
            Bytes.resize(Room);
            return Bytes.data();
        });
        Bytes.resize(Size);
        return Bytes;
    } catch (const Exception& Error) {
        return "refused: " + Error.Message();
    }
}

const std::string Old = "G1 X1 Y2 Z3\r\nG1 X4 Y5 Z6\r\n";
const std::string New = "0\r\nSECTION\r\n";

TEST(FilePromises, ANewDrawingTakesAFreeNameAndLeavesNothingElse) {
    const TempDir Dir;
    const std::string Drawing = Dir.File("part+3D.dxf");
    ASSERT_EQ(Save(Drawing, New), "saved");
    EXPECT_EQ(Load(Drawing), New);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
}

TEST(FilePromises, AnOwnDrawingIsReplacedByANewFileWhole) {
    const TempDir Dir;
    const std::string Drawing = Dir.File("part+3D.dxf");
    WriteBytes(Drawing, Old);
    const std::uint64_t Before = FileIndex(Drawing);
    ASSERT_NE(Before, 0u);
    ASSERT_EQ(Save(Drawing, New), "saved");
    EXPECT_EQ(Load(Drawing), New);
    EXPECT_NE(FileIndex(Drawing), Before) << "a new file stands in for the old one";
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"part+3D.dxf"});
}

// A file with a second name is written in place, so that both names show the
// new drawing, cut to its length.
TEST(FilePromises, ADrawingWithASecondNameIsWrittenInPlace) {
    const TempDir Dir;
    const std::string Drawing = Dir.File("part+3D.dxf");
    WriteBytes(Drawing, Old);
    std::filesystem::create_hard_link(Dir.Path() / "part+3D.dxf", Dir.Path() / "second.dxf");
    const std::uint64_t Before = FileIndex(Drawing);
    ASSERT_EQ(Save(Drawing, New), "saved");
    EXPECT_EQ(Load(Drawing), New);
    EXPECT_EQ(Load(Dir.File("second.dxf")), New);
    EXPECT_EQ(FileIndex(Drawing), Before);
    EXPECT_EQ((Dir.Entries()), (std::vector<std::string>{"part+3D.dxf", "second.dxf"}));
}

struct RefusalCase {
    const char* Name;
    bool Saving;
    std::string Target;          // in the scratch folder, which holds a folder "folder"
    std::error_code (*Reason)(); // the reason that the message gives
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, NameTheFullPathAndTheReason) {
    const TempDir Dir;
    std::filesystem::create_directory(Dir.Path() / "folder");
    const std::string Target = Dir.File(GetParam().Target);
    const std::string Reason = ReasonText(GetParam().Reason());
    if (GetParam().Saving)
        EXPECT_EQ(Save(Target, New), "Cannot create file \"" + Target + "\". " + Reason);
    else
        EXPECT_EQ(Load(Target), "refused: Cannot open file \"" + Target + "\". " + Reason);
    EXPECT_EQ(Dir.Entries(), std::vector<std::string>{"folder"});
}

std::error_code NotRegular() {
    return FileError::NotRegular;
}

const RefusalCase RefusalCases[] = {
    {"SavingOverAFolder", true, "folder", NotRegular},
    {"LoadingAFolder", false, "folder", AFolderToLoad},
#ifdef _WIN32
    {"SavingIntoAMissingFolder", true, "missing\\part+3D.dxf", NoSuchFolder},
    {"LoadingFromAMissingFolder", false, "missing\\part.cnc", NoSuchFolder},
#else
    {"SavingIntoAMissingFolder", true, "missing/part+3D.dxf", NoSuchFolder},
    {"LoadingFromAMissingFolder", false, "missing/part.cnc", NoSuchFolder},
#endif
};

INSTANTIATE_TEST_SUITE_P(FilePromises, Refusals, ::testing::ValuesIn(RefusalCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// How the old drawing stands before a save that stops short: none, one that a
// new file would replace, one with a second name that is written in place.
enum class OldDrawing { None, Replaced, WrittenInPlace };

struct StopCase {
    const char* Name;
    OldDrawing Before;
};

class SavesThatStopShort : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        if (GetParam().Before != OldDrawing::None)
            WriteBytes(Drawing, Old);
        if (GetParam().Before == OldDrawing::WrittenInPlace)
            std::filesystem::create_hard_link(Dir.Path() / "part+3D.dxf",
                                              Dir.Path() / "second.dxf");
        Entries = Dir.Entries();
    }

    // The folder holds what it held, and the old drawing its old bytes.
    void ExpectTheOldDrawing() const {
        EXPECT_EQ(Dir.Entries(), Entries);
        if (GetParam().Before != OldDrawing::None) {
            EXPECT_EQ(Load(Drawing), Old);
        }
    }

    const TempDir Dir;
    const std::string Drawing = Dir.File("part+3D.dxf");
    std::vector<std::string> Entries;
};

// No disk has room for this many bytes: the save is refused before its first
// byte, however the system asks for the room.
TEST_P(SavesThatStopShort, ForWantOfRoomBeforeTheFirstByte) {
    const std::uint64_t Huge = std::uint64_t{1} << 50;
    try {
        OutputFile File(Drawing, Huge);
        ADD_FAILURE() << "a save of a PiB was given its room";
    } catch (const EFCreateError& Error) {
        EXPECT_EQ(Error.Message().rfind("Cannot create file \"" + Drawing + "\". ", 0), 0u)
            << Error.Message();
    }
    ExpectTheOldDrawing();
}

// A save given up before its commit, as when the run that feeds it fails.
TEST_P(SavesThatStopShort, WhenGivenUpBeforeItsCommit) {
    {
        OutputFile File(Drawing, New.size());
        File.Write(New.data(), New.size() / 2);
    }
    if (GetParam().Before == OldDrawing::WrittenInPlace) {
        // Written in place, the file holds what was written over the old
        // bytes, and keeps the rest of them.
        EXPECT_EQ(Dir.Entries(), Entries);
        EXPECT_EQ(Load(Drawing), New.substr(0, New.size() / 2) + Old.substr(New.size() / 2));
        return;
    }
    ExpectTheOldDrawing();
}

const StopCase StopCases[] = {
    {"NoOldDrawing", OldDrawing::None},
    {"AReplacement", OldDrawing::Replaced},
    {"InPlace", OldDrawing::WrittenInPlace},
};

INSTANTIATE_TEST_SUITE_P(FilePromises, SavesThatStopShort, ::testing::ValuesIn(StopCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
