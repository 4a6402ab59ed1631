#pragma once

#include <string>

#include "HiddenNames.h"

// A save writes its new drawing under a hidden name (HiddenNames.h) beside
// the drawing, with the hidden attribute. The file is deleted when its handle
// closes, also when the process is killed; only a save killed in the moment
// between taking that mark off and the rename, or between the file's
// creation and that mark, leaves it behind.

// A new random hidden name for the user that the program runs as.
std::wstring RandomHiddenName();

// Removes from Folder (a full path) the hidden files that the user's killed
// saves left: hidden regular files with one link and a hidden name with the
// user's mark, that belong to the user and were last written more than StaleMinutes ago. A file
// that another save is still writing is held without sharing and cannot be
// removed. Errors are ignored: the folder may not be readable or writable,
// and the save goes on without it.
void RemoveStaleHiddenFiles(const std::wstring& Folder);
