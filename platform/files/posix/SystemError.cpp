#include "FileError.h"

#include <cerrno>

// On Linux a system's error is an errno value, which is its own portable
// condition: the generic category.
std::error_code SystemError(int Code) {
    return {Code, std::generic_category()};
}

std::error_code LastSystemError() {
    return SystemError(errno);
}
