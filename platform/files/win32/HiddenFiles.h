#pragma once

#include <string>

// The names that a save gives its new file while it is written beside the
// drawing, such as ".quellor-unsaved-x7Q2pdK0aZ3m", with the hidden
// attribute. The file is deleted when its handle closes, also when the
// process is killed; only a save killed in the moment between taking that
// mark off and the rename leaves it behind.

// A new random hidden name, never built from the drawing's name, whose length
// may leave no room for more.
std::wstring RandomHiddenName();

constexpr int StaleMinutes = 5;

// Removes from Folder (a full path) the hidden files that the user's killed
// saves left: hidden regular files with one link and a hidden name, that
// belong to the user and were last written more than StaleMinutes ago. A file
// that another save is still writing is held without sharing and cannot be
// removed. Errors are ignored: the folder may not be readable or writable,
// and the save goes on without it.
void RemoveStaleHiddenFiles(const std::wstring& Folder);
