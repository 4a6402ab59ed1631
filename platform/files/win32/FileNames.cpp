#include "FileNames.h"

#include "WideNames.h"

// The system makes the name absolute against the current folder and resolves
// "." and ".." as it would open it, in UTF-16, so that every name reaches it
// unchanged.
std::string ExpandFileName(const std::string& FileName) {
    if (FileName.empty())
        return FileName;
    const std::wstring Full = SystemFullPath(WideText(FileName));
    return Full.empty() ? FileName : Utf8Text(Full);
}
