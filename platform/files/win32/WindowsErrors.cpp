/*
 * Wraps Windows error codes in std::error_code, so that callers can print them in words or compare
 * them with portable std::errc conditions. SystemError ties a code to the one category object, and
 * LastSystemError does so for the calling thread's last error. The category then works out the
 * message and the portable condition from the stored number alone.
 */
#include "WindowsErrors.h"

#include "FileError.h"
#include "SystemWords.h"

#include <windows.h>

std::string WindowsErrorText(unsigned long Error) {
    const std::string Words = SystemWords(Error);
    if (Words.empty())
        return "Error " + std::to_string(Error) + ".";
    return Words;
}

namespace {

// Windows error codes, told in the system's words, and each that has one
// standing for its portable condition.
class WindowsErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }

    // A sharing violation is Windows' form of a file that another program
    // holds: it is told in the program's words for that.
    std::string message(int Code) const override {
        if (Code == ERROR_SHARING_VIOLATION)
            return ReasonText(FileError::InUse);
        return WindowsErrorText(static_cast<unsigned long>(Code));
    }

    std::error_condition default_error_condition(int Code) const noexcept override {
        switch (Code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::errc::no_such_file_or_directory;
        case ERROR_ACCESS_DENIED:
            return std::errc::permission_denied;
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_INVALID_OWNER:
            return std::errc::operation_not_permitted;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::errc::no_space_on_device;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::errc::file_exists;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::errc::not_enough_memory;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
        case ERROR_CALL_NOT_IMPLEMENTED:
            return std::errc::not_supported;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::errc::device_or_resource_busy;
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
            return std::errc::io_error;
        default:
            // A code without a portable counterpart stands for itself in this category: it keeps
            // its number and equals no std::errc value.
            return {Code, *this};
        }
    }
};

} // namespace

std::error_code SystemError(int Code) {
    // Categories compare by address, so all codes must share this one object for equal numbers to
    // compare equal.
    static const WindowsErrors Category;
    return {Code, Category};
}

// To be called right after the call that failed, since a later system call can overwrite the
// thread's last error.
std::error_code LastSystemError() {
    return SystemError(static_cast<int>(::GetLastError()));
}
