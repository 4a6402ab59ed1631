#include "FileError.h"

#include <iterator>

namespace {

// The program's own reasons, by FileError's code.
constexpr const char* Reasons[] = {
    nullptr,
    "Not a regular file",                               // NotRegular
    "The file is in use by another program",            // InUse
    "The file is open for writing in another program",  // OpenForWriting
    "The file is being written by another program",     // BeingWritten
    "The file changed while it was read",               // Changed
    "The file is locked by another program",            // LockedByAnother
    "The link leads out of its stick or share",         // LinkLeavesItsMount
    "The drawing's name is a link on a stick or share", // SavedNameIsAMountsLink
    "The folder has been renamed or replaced since the program was opened", // FolderReplaced
};

class FileErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "file"; }

    std::string message(int Code) const override {
        if (Code > 0 && static_cast<std::size_t>(Code) < std::size(Reasons))
            return Reasons[Code];
        return "Unknown error " + std::to_string(Code);
    }
};

} // namespace

const std::error_category& FileErrorCategory() {
    static const FileErrors Category;
    return Category;
}

std::string ReasonText(const std::error_code& Error) {
    return Error.message();
}

bool NoRight(const std::error_code& Error) {
    return Error == std::errc::permission_denied || Error == std::errc::operation_not_permitted;
}
