#include "Files.h"

#include "Exceptions.h"
#include "FileDescriptor.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ExpandFileName(const std::string& FileName) {
    if (FileName.empty())
        return FileName;
    std::error_code Ignored;
    std::filesystem::path Absolute = std::filesystem::absolute(FileName, Ignored);
    if (Absolute.empty())
        return FileName;
    return Absolute.lexically_normal().string();
}

std::string SystemErrorText(int Error) {
    return std::generic_category().message(Error);
}

namespace {

// A file is taken as unchanged while its size and its change time, which
// every write moves, stay as they were.
bool SameFile(const struct stat& Before, const struct stat& After) {
    return Before.st_size == After.st_size && Before.st_ctim.tv_sec == After.st_ctim.tv_sec &&
           Before.st_ctim.tv_nsec == After.st_ctim.tv_nsec;
}

} // namespace

GrowableArray<char> ReadFileBytes(const std::string& FileName) {
    // O_NONBLOCK keeps open() from waiting for the writer of a FIFO.
    FileDescriptor File(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!File)
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(errno));

    struct stat Before {};
    if (::fstat(File.get(), &Before) != 0)
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(errno));
    if (S_ISDIR(Before.st_mode))
        throw EFOpenError(ExpandFileName(FileName), SystemErrorText(EISDIR));
    if (!S_ISREG(Before.st_mode))
        throw EFOpenError(ExpandFileName(FileName), "Not a regular file");

    // The read asks for one byte more than the file held when it was opened:
    // a file that another process is still writing ends the read there
    // instead of never, and its new size or change time refuses it below.
    const auto Size = static_cast<std::size_t>(Before.st_size);
    GrowableArray<char> Bytes;
    Bytes.resize_uninitialized(Size + 1);
    std::size_t Have = 0;
    while (Have < Size + 1) {
        const ssize_t Got = ::read(File.get(), Bytes.data() + Have, Size + 1 - Have);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            throw EReadError();
        if (Got == 0)
            break;
        Have += static_cast<std::size_t>(Got);
    }
    Bytes.resize_uninitialized(Have);

    struct stat After {};
    if (::fstat(File.get(), &After) != 0)
        throw EReadError();
    if (Have != Size || !SameFile(Before, After))
        throw EFOpenError(ExpandFileName(FileName), "The file changed while it was read");
    return Bytes;
}
