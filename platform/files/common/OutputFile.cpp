#include "OutputFile.h"

#include "Exceptions.h"
#include "FileError.h"
#include "FileNames.h"
#include "SaveTarget.h"
#include "WriteWhole.h"

#include <string>

// The save, in the order that every system takes it; each step is a primitive
// of the system's own (SaveTarget.h).
class OutputFile::Save {
public:
    Save(const std::string& FileName, std::uint64_t Size, const FileRights& Program);

    void Write(const char* Data, std::size_t Size);
    void Commit();

private:
    void OpenNew(std::uint64_t Size, const FileRights& Program);
    bool OpenReplacement(std::uint64_t Size);
    void OpenInPlace(std::uint64_t Size, const FileRights& Program);

    // Every failure gives up what the save made, then raises EFCreateError
    // with the reason for Error; FailWriting raises EWriteError instead.
    [[noreturn]] void Fail(const std::error_code& Error);
    [[noreturn]] void FailWriting(const std::error_code& Error);
    [[noreturn]] void FailAfterNaming(const std::error_code& Error);

    std::string full_path_; // the name made absolute, for messages
    SaveTarget target_;
    SaveWay way_ = SaveWay::New;
    std::uint64_t written_ = 0; // bytes written so far, the length of a file written in place
};

OutputFile::Save::Save(const std::string& FileName, std::uint64_t Size, const FileRights& Program)
    : full_path_(ExpandFileName(FileName)) {
    bool Exists = false;
    if (const std::error_code Error = target_.Find(FileName, Exists))
        Fail(Error);
    target_.SweepStale();
    if (!Exists) {
        way_ = SaveWay::New;
        OpenNew(Size, Program);
        return;
    }
    if (const std::error_code Error = target_.Choose(Program, way_))
        Fail(Error);
    switch (way_) {
    case SaveWay::New:
    case SaveWay::OwnInstead:
        OpenNew(Size, Program);
        return;
    case SaveWay::Replacement:
        if (OpenReplacement(Size))
            return;
        way_ = SaveWay::InPlace;
        [[fallthrough]];
    case SaveWay::InPlace:
        OpenInPlace(Size, Program);
        return;
    }
}

// A new drawing of the user's with the program's rights: for a free name, or
// in place of a file that may not keep the drawing.
void OutputFile::Save::OpenNew(std::uint64_t Size, const FileRights& Program) {
    if (const std::error_code Error = target_.OpenNew(way_))
        Fail(Error);
    if (const std::error_code Error = target_.GiveProgramsRights(Program))
        Fail(Error);
    if (const std::error_code Error = target_.Reserve(Size))
        Fail(Error);
}

// A new file that stands in for the old one; false when the old one is to be
// written in place instead, because the folder may not be written or the new
// file cannot take the old one's attributes for this user. A file system that
// fails while they are given (no room, an I/O error) fails the save: writing
// the old file in place on it could lose the old file.
bool OutputFile::Save::OpenReplacement(std::uint64_t Size) {
    if (const std::error_code Error = target_.OpenNew(way_)) {
        if (NoRight(Error))
            return false;
        Fail(Error);
    }
    if (const std::error_code Error = target_.TakeOldOnesAttributes()) {
        if (NoRight(Error) || Error == std::errc::not_supported)
            return false;
        Fail(Error);
    }
    if (const std::error_code Error = target_.Reserve(Size))
        Fail(Error);
    return true;
}

void OutputFile::Save::OpenInPlace(std::uint64_t Size, const FileRights& Program) {
    if (const std::error_code Error = target_.OpenOld(Size, way_))
        Fail(Error);
    if (way_ == SaveWay::OwnInstead)
        OpenNew(Size, Program);
}

void OutputFile::Save::Write(const char* Data, std::size_t Size) {
    std::size_t Written = 0;
    const std::error_code Error =
        WriteWhole(Data, Size, Written, std::error_code{}, make_error_code(std::errc::io_error),
                   [this](const char* Some, std::size_t Count, std::size_t& Wrote) {
                       return target_.WriteSome(Some, Count, Wrote);
                   });
    written_ += Written;
    if (Error)
        FailWriting(Error);
}

// The file written in place is cut to the new content; every byte is flushed
// before a new file takes the name, and the folder after. Once the drawing
// has its name, or the old file is flushed with the new content, nothing is
// undone: a flush of the folder or a close that fails then is not tried again
// (after an I/O error the system may have dropped what it could not write,
// and a second flush would report success all the same), and the message
// says, after the system's reason, that the new drawing is in place but the
// disk may not have kept it.
void OutputFile::Save::Commit() {
    if (way_ == SaveWay::InPlace)
        if (const std::error_code Error = target_.Cut(written_))
            FailWriting(Error);
    if (const std::error_code Error = target_.Flush())
        FailWriting(Error);
    if (way_ != SaveWay::InPlace) {
        if (const std::error_code Error = target_.TakeName(way_))
            Fail(Error);
        if (const std::error_code Error = target_.FlushFolder())
            FailAfterNaming(Error);
    }
    if (const std::error_code Error = target_.Close())
        FailAfterNaming(Error);
}

void OutputFile::Save::Fail(const std::error_code& Error) {
    target_.GiveUp();
    throw EFCreateError(full_path_, ReasonText(Error));
}

void OutputFile::Save::FailWriting(const std::error_code& Error) {
    target_.GiveUp();
    throw EWriteError(ReasonText(Error));
}

void OutputFile::Save::FailAfterNaming(const std::error_code& Error) {
    const char* What =
        way_ == SaveWay::InPlace
            ? "The new drawing has been written over the old one, but the disk reported this "
              "error while closing it"
        : way_ == SaveWay::New
            ? "The drawing has been saved under its name, but the disk reported this error "
              "while making it permanent"
            : "The new drawing has replaced the old one, but the disk reported this error "
              "while making it permanent";
    throw EWriteError(ReasonText(Error) + ". " + What);
}

OutputFile::OutputFile(const std::string& FileName, std::uint64_t Size, const FileRights& Program)
    : save_(std::make_unique<Save>(FileName, Size, Program)) {}

OutputFile::~OutputFile() = default;

void OutputFile::Write(const char* Data, std::size_t Size) {
    save_->Write(Data, Size);
}

void OutputFile::Commit() {
    save_->Commit();
}
