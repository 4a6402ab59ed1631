#include "OutputFile.h"

#include "Exceptions.h"
#include "Files.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A regular file with one link that the user owns and may write: a new file
// that takes its name, group and rights is the same file to the user.
bool IsOwnSoleFile(const struct stat& Existing) {
    const uid_t User = ::geteuid();
    return S_ISREG(Existing.st_mode) && Existing.st_nlink == 1 && Existing.st_uid == User &&
           ((Existing.st_mode & S_IWUSR) || User == 0);
}

// A symbolic link in a sticky folder that others may write to may have been
// put there by anyone to make the user write over another file: it is
// followed only when it belongs to the user or to the folder's owner.
bool MayFollow(const struct stat& Link, const struct stat& Folder) {
    const bool Shared = (Folder.st_mode & S_ISVTX) && (Folder.st_mode & (S_IWGRP | S_IWOTH));
    return !Shared || Link.st_uid == ::geteuid() || Link.st_uid == Folder.st_uid;
}

// A short random name for the replacement, such as ".quellor-x7Q2pd": it has
// this name only between being written and being renamed, and it is never
// built from the target's name, whose length may leave no room for more.
std::string RandomName() {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::random_device Device;
    std::string Name = ".quellor-";
    for (int I = 0; I < 6; ++I)
        Name += Letters[Device() % (sizeof Letters - 1)];
    return Name;
}

// Gives a new file the group and rights of the file it replaces; false when
// it cannot take them all.
bool TakeGroupAndRights(int Fd, const struct stat& Existing) {
    struct stat New {};
    if (::fstat(Fd, &New) != 0)
        return false;
    if (New.st_gid != Existing.st_gid && ::fchown(Fd, static_cast<uid_t>(-1), Existing.st_gid) != 0)
        return false;
    if (::fchmod(Fd, Existing.st_mode & 07777) != 0 || ::fstat(Fd, &New) != 0)
        return false;
    // The kernel drops the set-group-ID bit of a group that the user is not in.
    return New.st_gid == Existing.st_gid && (New.st_mode & 07777) == (Existing.st_mode & 07777);
}

constexpr int Attempts = 100;

} // namespace

OutputFile::OutputFile(const std::string& FileName) : full_path_(ExpandFileName(FileName)) {
    if (FileName.empty())
        throw EFCreateError(full_path_, SystemErrorText(ENOENT));

    // The folder is opened once, and the name looked at and opened in it, so
    // that both ways work on one folder and on a name of any length.
    const std::size_t Slash = FileName.rfind('/');
    const std::string Folder =
        Slash == std::string::npos ? "." : FileName.substr(0, std::max<std::size_t>(Slash, 1));
    name_ = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
    if (name_.empty())
        name_ = "."; // "folder/" names the folder itself
    folder_.reset(::open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_)
        throw EFCreateError(full_path_, SystemErrorText(errno));

    struct stat Existing {};
    const bool Exists =
        ::fstatat(folder_.get(), name_.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!Exists && errno != ENOENT)
        throw EFCreateError(full_path_, SystemErrorText(errno));

    if ((!Exists || IsOwnSoleFile(Existing)) && OpenReplacement(Exists ? &Existing : nullptr))
        return;

    const bool IsLink = Exists && S_ISLNK(Existing.st_mode);
    if (IsLink) {
        struct stat FolderStatus {};
        if (::fstat(folder_.get(), &FolderStatus) != 0)
            throw EFCreateError(full_path_, SystemErrorText(errno));
        if (!MayFollow(Existing, FolderStatus))
            throw EFCreateError(full_path_, SystemErrorText(EACCES));
    }
    OpenInPlace(IsLink);
}

OutputFile::~OutputFile() {
    GiveUp();
}

// Opens an unnamed file in the folder, or where the file system has none, a
// file of a random name; false when neither can be made or the new file
// cannot take the group and rights of the Existing one.
bool OutputFile::OpenReplacement(const struct stat* Existing) {
    file_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file_ && (errno == EOPNOTSUPP || errno == EISDIR)) {
        for (int Attempt = 0; !file_ && Attempt < Attempts; ++Attempt) {
            temporary_ = RandomName();
            file_.reset(::openat(folder_.get(), temporary_.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (!file_ && errno != EEXIST)
                break;
        }
        if (!file_)
            temporary_.clear();
    }
    if (!file_)
        return false;
    if (Existing && !TakeGroupAndRights(file_.get(), *Existing)) {
        GiveUp();
        return false;
    }
    by_rename_ = true;
    return true;
}

// Opens the name itself, creating or truncating it. A link is followed only
// when FollowLink says that it was looked at; a link put in its place since
// then makes the open fail.
void OutputFile::OpenInPlace(bool FollowLink) {
    // O_NONBLOCK keeps the open from waiting for the reader of a FIFO.
    const int Flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                      (FollowLink ? 0 : O_NOFOLLOW);
    file_.reset(::openat(folder_.get(), name_.c_str(), Flags, 0666));
    if (!file_)
        throw EFCreateError(full_path_, SystemErrorText(errno));
    ::fcntl(file_.get(), F_SETFL, ::fcntl(file_.get(), F_GETFL) & ~O_NONBLOCK);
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
    if (by_rename_ && temporary_.empty())
        LinkReplacement();
    if (::close(file_.release()) != 0) {
        GiveUp();
        throw EWriteError();
    }
    if (!by_rename_)
        return;
    if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str()) != 0) {
        const int Error = errno;
        GiveUp();
        throw EFCreateError(full_path_, SystemErrorText(Error));
    }
    temporary_.clear();
}

// Gives the unnamed file a random name in the folder, the step before the
// rename: through /proc, or where /proc is missing, by its descriptor.
void OutputFile::LinkReplacement() {
    const std::string Path = "/proc/self/fd/" + std::to_string(file_.get());
    int Error = 0;
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        temporary_ = RandomName();
        const char* Name = temporary_.c_str();
        if (::linkat(AT_FDCWD, Path.c_str(), folder_.get(), Name, AT_SYMLINK_FOLLOW) == 0)
            return;
        if (errno == ENOENT && ::linkat(file_.get(), "", folder_.get(), Name, AT_EMPTY_PATH) == 0)
            return;
        Error = errno;
        if (Error != EEXIST)
            break;
    }
    temporary_.clear();
    GiveUp();
    throw EFCreateError(full_path_, SystemErrorText(Error));
}

void OutputFile::GiveUp() noexcept {
    file_.reset();
    if (!temporary_.empty()) {
        ::unlinkat(folder_.get(), temporary_.c_str(), 0);
        temporary_.clear();
    }
}
