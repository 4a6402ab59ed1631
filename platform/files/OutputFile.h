#pragma once

#include "FileRights.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file being saved under a name: the drawing made from a program.
//
// The name is judged as the load judges it (Files.h): a link or folder on the
// way that could lead the save elsewhere than the user sees refuses it, and a
// folder part that leads to another folder than when the program was loaded
// from it refuses it ("The folder has been renamed or replaced since the
// program was opened"). What the name leads to decides how the file is saved:
//
// - Nothing: a new drawing. The bytes go to a new file in the folder that no
//   other program can open while it is written, and that takes the name once
//   every byte is written and flushed, only while the name is still free. It
//   gets the rights of a drawing made from the program (FileRights.h): never
//   more readable than the program. A failed or killed save leaves no name
//   behind.
// - An old drawing that a new file can stand in for (the user's own, with
//   one name, which the user may replace and whose rights and attributes the
//   new file can take): replaced. The new file takes the old one's rights and
//   attributes before its first byte and is renamed over it once every byte
//   is flushed. A failed save leaves the old file as it was.
// - A file that someone else may have put under the name in a folder that
//   others may write to, and that would show its readers what the program's
//   rights hide from them: replaced by a new drawing of the user's, made as a
//   new drawing is, where the folder lets the user; else refused.
// - Any other regular file: written in place, so that it keeps its owner,
//   its names and its attributes. It is locked against other saves while it
//   is written ("The file is locked by another program"); one that another
//   program holds is refused ("The file is in use by another program"). The
//   bytes are written from the start and the file is cut to their length. A
//   failure or a kill while it is written leaves it partly new.
// - No regular file (a folder, a pipe, a device, a file of the kernel's):
//   refused with "Not a regular file", without being opened.
//
// Every file, new or old, is given the room of the whole content before its
// first byte changes: a disk, a quota or a file size limit without that much
// room refuses the save before the work; where the file system cannot
// reserve room, the room that it reports is checked instead.
//
// A save reports success only once the drawing is on the disk: every byte is
// flushed before the drawing takes its name, and the folder's names after,
// where the system lets a program flush them. Once the new file has the name
// (or a file written in place is flushed), nothing is undone: a flush of the
// folder or a close that fails then is reported as an EWriteError whose
// message says, after the system's reason, that the new drawing is in place
// but the disk may not have kept it.
//
// Each system's save (SaveTarget.cpp in posix/ and win32/) says what it adds
// to these promises and what it cannot keep of them; docs/files.md tells both.
class OutputFile {
public:
    // Size is the number of bytes that will be written, reserved before the
    // first; a new drawing gets the rights of a drawing made from Program.
    // Raises EFCreateError with the reason when the file cannot be created,
    // opened for writing or given the room.
    OutputFile(const std::string& FileName, std::uint64_t Size, const FileRights& Program = {});
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file that was not committed is given up: a new file vanishes, a file
    // written in place is closed as it stands, less the room it was given.
    ~OutputFile();

    // Raises EWriteError with the reason when the bytes cannot all be
    // written.
    void Write(const char* Data, std::size_t Size);

    // Cuts a file written in place to the bytes written, flushes the file to
    // the disk, gives a new file the name and flushes the folder. Raises
    // EWriteError with the reason when the cut, the flush or the close fails
    // (after the name is taken: with the words above), and EFCreateError when
    // the new file cannot take the name.
    void Commit();

private:
    // The save, in the order that every system takes it.
    class Save;
    std::unique_ptr<Save> save_;
};
