#pragma once

#include <string>

// The folders that the name of the program last loaded led through, kept
// from the load to the save. The drawing is saved beside the program, or in a
// folder above it: a folder on the program's way. Between the load and the
// save, minutes in the window, whoever may rename a folder above may rename
// that folder away and another in its place; the save would then write into
// that other folder. The save compares the folder that its name's folder part
// leads to now with the one that the same text led to when the program was
// loaded. (Unlike Linux's walk by descriptors, the save opens its files by
// name a moment later: a rename in the microseconds between is not seen.)

// Keeps the folders above a program's full path (a FullPath result) that was
// loaded whole, in place of those of the program before. A folder that cannot
// be opened is not kept.
void RememberProgramFolders(const std::wstring& ProgramPath);

// Whether the folder Folder (a full path, as SplitPath gives it) is the one
// that the same text led to when the program was loaded: true where the load
// did not pass there, or the folder cannot be opened now (the save then fails
// on its own).
bool SameFolderAsProgram(const std::wstring& Folder);
