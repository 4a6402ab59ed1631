#include "OutputFile.h"

#include "Exceptions.h"
#include "FileAttributes.h"
#include "Files.h"
#include "HiddenFiles.h"
#include "PathWalk.h"
#include "StickyFolders.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A regular file with one link that the user owns and may write: a new file
// that takes its attributes is the same file to the user.
bool IsOwnSoleFile(const struct stat& Existing) {
    const uid_t User = ::geteuid();
    return Existing.st_nlink == 1 && Existing.st_uid == User &&
           ((Existing.st_mode & S_IWUSR) || User == 0);
}

// The errors of a file system that cannot make unnamed files; older kernels
// take O_TMPFILE for O_DIRECTORY and say EISDIR.
bool NoUnnamedFiles(int Error) {
    return Error == EOPNOTSUPP || Error == EISDIR;
}

// The errors of a folder that the user may not write to.
bool NoRightToWrite(int Error) {
    return Error == EACCES || Error == EPERM;
}

constexpr int Attempts = 100;

} // namespace

OutputFile::OutputFile(const std::string& FileName) : full_path_(ExpandFileName(FileName)) {
    PathEnd Target;
    if (const int Error = WalkPath(FileName, Target))
        Fail(Error);
    folder_ = std::move(Target.Folder);
    name_ = Target.Name;

    if (Target.Entry && (!S_ISREG(Target.Status.st_mode) || IsKernelInterface(Target.Entry.get())))
        throw EFCreateError(full_path_, "Not a regular file");
    if (Target.Entry && !MayWriteExisting(Target.Status, Target.FolderStatus))
        Fail(EACCES);

    RemoveStaleHiddenFiles(folder_.get());
    if (!Target.Entry)
        OpenNew();
    else if (!IsOwnSoleFile(Target.Status) || !OpenReplacement(Target.Entry.get(), Target.Status))
        OpenInPlace(Target.Entry.get());
}

OutputFile::~OutputFile() {
    GiveUp();
}

void OutputFile::OpenNew() {
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    way_ = Way::LinkToName;
    if (file_)
        return;
    if (!NoUnnamedFiles(errno))
        Fail(errno);
    if (const int Error = OpenHidden(0666))
        Fail(Error);
    way_ = Way::RenameOverName;
}

// Opens the new file that replaces Old; false when the file is to be written
// in place instead: the folder may not be written, or the new file cannot
// take Old's attributes.
bool OutputFile::OpenReplacement(int Old, const struct stat& OldStatus) {
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file_) {
        int Error = errno;
        // A hidden file is readable by the user alone until it has Old's rights.
        if (NoUnnamedFiles(Error))
            Error = OpenHidden(0600);
        if (Error != 0 && NoRightToWrite(Error))
            return false;
        if (Error != 0)
            Fail(Error);
    }
    if (!TakeAttributes(Old, OldStatus, file_.get())) {
        GiveUp();
        return false;
    }
    way_ = Way::RenameOverName;
    return true;
}

// Opens the file that was judged, Old, for writing through its descriptor:
// its name may lead elsewhere by now. Nothing is truncated before the kernel
// has checked the right to write.
void OutputFile::OpenInPlace(int Old) {
    file_.reset(::open(DescriptorPath(Old).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (!file_)
        Fail(errno);
    way_ = Way::InPlace;
}

// Makes the new file under a fresh hidden name; the errno value on failure.
int OutputFile::OpenHidden(mode_t Mode) {
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        own_name_ = RandomHiddenName();
        file_.reset(::openat(folder_.get(), own_name_.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode));
        if (file_)
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int Error = errno;
    own_name_.clear();
    return Error;
}

void OutputFile::Write(const char* Data, std::size_t Size) {
    while (Size > 0) {
        const ssize_t Written = ::write(file_.get(), Data, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            GiveUp();
            throw EWriteError();
        }
        Data += Written;
        Size -= static_cast<std::size_t>(Written);
    }
}

void OutputFile::Commit() {
    int Error = 0;
    if (way_ == Way::LinkToName)
        Error = LinkUnnamed(name_);
    else if (way_ == Way::RenameOverName && own_name_.empty())
        Error = LinkHidden();
    if (Error != 0)
        Fail(Error);

    if (::close(file_.release()) != 0) {
        GiveUp();
        throw EWriteError();
    }
    if (way_ == Way::RenameOverName &&
        ::renameat(folder_.get(), own_name_.c_str(), folder_.get(), name_.c_str()) != 0)
        Fail(errno);
    own_name_.clear();
}

// Links the unnamed file to Name in the folder; the errno value on failure,
// EEXIST when the name has been taken meanwhile. From then on the file is
// removed again when the save is given up.
int OutputFile::LinkUnnamed(const std::string& Name) {
    if (::linkat(AT_FDCWD, DescriptorPath(file_.get()).c_str(), folder_.get(), Name.c_str(),
                 AT_SYMLINK_FOLLOW) != 0)
        return errno;
    own_name_ = Name;
    return 0;
}

int OutputFile::LinkHidden() {
    int Error = 0;
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        Error = LinkUnnamed(RandomHiddenName());
        if (Error != EEXIST)
            break;
    }
    return Error;
}

void OutputFile::GiveUp() noexcept {
    file_.reset();
    if (!own_name_.empty()) {
        ::unlinkat(folder_.get(), own_name_.c_str(), 0);
        own_name_.clear();
    }
}

void OutputFile::Fail(int Error) {
    GiveUp();
    throw EFCreateError(full_path_, SystemErrorText(Error));
}
