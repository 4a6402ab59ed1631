#pragma once

#include <string>
#include <string_view>

// The names that a save gives its new file while it has a name of its own in
// the drawing's folder: ".quellor-" and six random letters or digits, such as
// ".quellor-x7Q2pd". A replacement has one for a moment, between being linked
// into the folder and being renamed over the old drawing; on a file system
// without unnamed files (O_TMPFILE), every new file has one while it is
// written. A save killed in between leaves it behind.

// A new random hidden name: never built from the drawing's name, whose length
// may leave no room for more.
std::string RandomHiddenName();

bool IsHiddenName(std::string_view Name);

constexpr int StaleMinutes = 5;

// Removes from a folder (an O_PATH or open descriptor) the hidden files that
// killed saves left: regular files with a hidden name that belong to the user
// and were last written more than StaleMinutes ago. A file that another save
// is still writing is younger. Errors are ignored: the folder may not be
// readable or writable, and the save goes on without it.
void RemoveStaleHiddenFiles(int Folder);
