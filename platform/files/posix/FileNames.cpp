#include "FileNames.h"

#include <filesystem>
#include <system_error>

std::string ExpandFileName(const std::string& FileName) {
    if (FileName.empty())
        return FileName;
    std::error_code Ignored;
    std::filesystem::path Absolute = std::filesystem::absolute(FileName, Ignored);
    if (Absolute.empty())
        return FileName;
    return Absolute.lexically_normal().string();
}
