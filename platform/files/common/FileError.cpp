#include "FileError.h"

namespace {

class FileErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "file"; }

    std::string message(int Code) const override {
        switch (static_cast<FileError>(Code)) {
        case FileError::NotRegular:
            return "Not a regular file";
        case FileError::InUse:
            return "The file is in use by another program";
        case FileError::OpenForWriting:
            return "The file is open for writing in another program";
        case FileError::BeingWritten:
            return "The file is being written by another program";
        case FileError::Changed:
            return "The file changed while it was read";
        case FileError::LockedByAnother:
            return "The file is locked by another program";
        case FileError::LinkLeavesItsMount:
            return "The link leads out of its stick or share";
        case FileError::SavedNameIsAMountsLink:
            return "The drawing's name is a link on a stick or share";
        case FileError::FolderReplaced:
            return "The folder has been renamed or replaced since the program was opened";
        }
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
