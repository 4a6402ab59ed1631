#pragma once

#include <string>

// The full path of FileName: made absolute against the current folder, with
// "." and ".." parts resolved. An empty name stays empty. Error messages name
// a file by it.
std::string ExpandFileName(const std::string& FileName);
