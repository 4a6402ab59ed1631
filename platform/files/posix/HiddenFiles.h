#pragma once

#include <string>
#include <string_view>

#include "HiddenNames.h"

// A new file has a hidden name (HiddenNames.h) while it is written on a file
// system without unnamed files (O_TMPFILE), and a replacement has one for a
// moment, between being linked into the folder and being renamed over the
// old drawing. A save killed in between leaves it behind.

// A new random hidden name, and whether a name is one, for the calling user.
std::string RandomHiddenName();
bool IsHiddenName(std::string_view Name);

// Removes from a folder (an O_PATH or open descriptor) the hidden files that
// the user's killed saves left: regular files with one link, a hidden name
// with the user's mark, that belong to the user and were last written more
// than StaleMinutes ago. A file that another save is still writing is
// younger. Errors are ignored: the folder may not be readable or writable,
// and the save goes on without it.
void RemoveStaleHiddenFiles(int Folder);
