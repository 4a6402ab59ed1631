#pragma once

#include "FileError.h"
#include "FileRights.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// How a save gives the drawing its name.
enum class SaveWay {
    New,         // the name was free: a new file takes it, if it still is
    Replacement, // a new file that stands in for the old one is renamed over it
    OwnInstead,  // a new file of the user's, with the program's rights, is renamed
                 // over a file that may not keep the drawing
    InPlace,     // the old file itself is written
};

// The steps of a save that each system takes in its own way: its primitives.
// The save itself (OutputFile.cpp) puts them in order, once for every system;
// posix/SaveTarget.cpp and win32/SaveTarget.cpp hold each system's, and say
// what their system adds to these promises or cannot keep of them.
//
// Every step returns the error that stopped it, or none; none of them leaves
// the folder changed when it fails, except as GiveUp then undoes.
class SaveTarget {
public:
    SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;
    // Gives up what was made, as GiveUp.
    ~SaveTarget();

    // Finds what FileName leads to, judging each link and folder on the way
    // as the load does: FileError::FolderReplaced when the folder part leads
    // to another folder than when the program was loaded from it, and
    // FileError::NotRegular when the name leads to anything but a regular
    // file or nothing. Exists says whether it leads to a file.
    std::error_code Find(const std::string& FileName, bool& Exists);

    // Removes what earlier saves of the user's, killed half way, left in the
    // folder. Never fails: the save goes on without it.
    void SweepStale() noexcept;

    // How the regular file that Find found is saved, by this system's rules
    // for an old drawing: one that the user may not replace by a new file,
    // or that may not keep what the program's rights hide, is never written
    // in place where others could read it. An error when the save is refused.
    std::error_code Choose(const FileRights& Program, SaveWay& Way);

    // Makes the new file, in the folder, under no name that anyone else can
    // open while it is written, readable by the user alone. An error that
    // NoRight tells when the folder may not be written.
    std::error_code OpenNew(SaveWay Way);

    // Gives the new file the rights of a drawing made from Program: never
    // more readable than the program.
    std::error_code GiveProgramsRights(const FileRights& Program);

    // Gives the new file what makes it the same file to the user as the old
    // one. An error that NoRight tells, or std::errc::not_supported, when the
    // new file cannot stand in for the old one for this user: the old one is
    // then written in place, and the new file has been given up.
    std::error_code TakeOldOnesAttributes();

    // Opens the old file that Find judged for writing in place, if it is
    // still that file, locks it against other saves
    // (FileError::LockedByAnother) and gives it the room of Size bytes, as
    // Reserve does; nothing of its bytes changes. Where this system would
    // rather have a new file of the user's take its place (Way becomes
    // OwnInstead), the old file is left as it was.
    std::error_code OpenOld(std::uint64_t Size, SaveWay& Way);

    // Gives the new file the room of Size bytes before its first byte, or
    // where the file system cannot reserve room, checks the room that it
    // reports: a disk, a quota or a file size limit without that much room
    // refuses the save before the work.
    std::error_code Reserve(std::uint64_t Size);

    // Writes what it can of Bytes[0, Size) after what was written, and sets
    // Wrote to how many bytes it wrote.
    std::error_code WriteSome(const char* Bytes, std::size_t Size, std::size_t& Wrote);

    // Cuts a file written in place to Length bytes.
    std::error_code Cut(std::uint64_t Length);

    // Brings every byte written to the disk.
    std::error_code Flush();

    // Gives the flushed new file the drawing's name: a new drawing's only
    // while the name is still free; a replacement's over the old file. Once
    // it has, nothing can be undone.
    std::error_code TakeName(SaveWay Way);

    // Brings the folder's names to the disk.
    std::error_code FlushFolder();

    // Closes the file that was written.
    std::error_code Close();

    // Leaves the folder as the save found it, as far as it can: what the new
    // file took is given back, a name that it took goes again if it still
    // names the new file, and a file written in place keeps every byte
    // written and loses the room reserved beyond them.
    void GiveUp() noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};
