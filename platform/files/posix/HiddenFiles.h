#pragma once

#include <string>
#include <string_view>

// The names that a save gives its new file while it has a name of its own in
// the drawing's folder, such as ".quellor-unsaved-x7Q2pdK0aZ3m-5c1e09b2". A
// replacement has one for a moment, between being linked into the folder and
// being renamed over the old drawing; on a file system without unnamed files
// (O_TMPFILE), every new file has one while it is written. A save killed in
// between leaves it behind.
//
// Such a name is one that no user would choose, and it carries its mark of
// origin: after twelve random letters or digits come eight hexadecimal digits
// that a hash of those letters and of the saving user's id gives. A file of
// the user's that merely starts the same way (".quellor-config") lacks it.

// A new random hidden name for a file of the calling user's: never built
// from the drawing's name, whose length may leave no room for more.
std::string RandomHiddenName();

// Whether Name is a hidden name that a save of the calling user's made.
bool IsHiddenName(std::string_view Name);

constexpr int StaleMinutes = 5;

// Removes from a folder (an O_PATH or open descriptor) the hidden files that
// the user's killed saves left: regular files with one link, a hidden name
// with the user's mark, that belong to the user and were last written more
// than StaleMinutes ago. A file that another save is still writing is
// younger. Errors are ignored: the folder may not be readable or writable,
// and the save goes on without it.
void RemoveStaleHiddenFiles(int Folder);
