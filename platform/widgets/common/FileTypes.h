#pragma once

#include <string>
#include <vector>

// A file type that the file dialog offers: its description and the pattern
// of its names ("*.cnc", several joined by ";").
struct FileType {
    std::string Description;
    std::string Pattern;
};

// The file types of a dialog's Filter, pairs "description|pattern" joined by
// "|", as in "Cnc_Mill|*.cnc|All|*", in their order; a description without a
// pattern after it is no type.
std::vector<FileType> FileTypes(const std::string& Filter);
