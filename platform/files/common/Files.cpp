#include "Files.h"

#include "Exceptions.h"
#include "FileNames.h"
#include "LoadSource.h"

// The load, in the order that every system takes it; each step is a
// primitive of the system's own (LoadSource.h).
std::size_t ReadFileBytes(const std::string& FileName,
                          const std::function<char*(std::size_t Size)>& Storage,
                          FileRights* Rights) {
    const auto Refuse = [&](const std::error_code& Error) {
        return EFOpenError(ExpandFileName(FileName), ReasonText(Error));
    };
    LoadSource Source;
    if (const std::error_code Error = Source.Open(FileName))
        throw Refuse(Error);
    if (Rights)
        if (const std::error_code Error = Source.ReadRights(*Rights))
            throw Refuse(Error);
    std::uint64_t Size = 0;
    if (const std::error_code Error = Source.Settle(Size))
        throw Refuse(Error);
    // The read asks for one byte more than the file held when it was opened:
    // a file that another program is still writing ends the read there
    // instead of never, and its new size refuses it.
    const auto Expected = static_cast<std::size_t>(Size);
    char* const Bytes = Storage(Expected + 1);
    std::size_t Have = 0;
    if (const std::error_code Error = Source.Read(Bytes, Expected + 1, Have))
        throw EReadError(ReasonText(Error));
    if (const std::error_code Error = Source.Unchanged(Bytes, Have, Size))
        throw Refuse(Error);
    Source.RememberFolders();
    return Have;
}
