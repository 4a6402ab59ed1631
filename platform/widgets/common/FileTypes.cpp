/*
 * Splits a filter at its bars, then pairs the parts.
 */
#include "FileTypes.h"

std::vector<FileType> FileTypes(const std::string& Filter) {
    std::vector<std::string> Parts;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t Bar = Filter.find('|', Start);
        // Without a further bar the length is huge, and substr takes the rest.
        Parts.push_back(Filter.substr(Start, Bar - Start));
        if (Bar == std::string::npos)
            break;
        Start = Bar + 1;
    }
    std::vector<FileType> Types;
    for (std::size_t I = 0; I + 1 < Parts.size(); I += 2)
        Types.push_back({Parts[I], Parts[I + 1]});
    return Types;
}
