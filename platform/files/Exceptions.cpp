/*
 * Joins a fixed opening and the caller's reason into the finished message that Exception stores
 * for what().
 */
#include "Exceptions.h"

// FullPath is quoted as it comes, so the caller expands it first.
EFOpenError::EFOpenError(const std::string& FullPath, const std::string& Reason)
    : Exception("Cannot open file \"" + FullPath + "\". " + Reason) {}

EFCreateError::EFCreateError(const std::string& FullPath, const std::string& Reason)
    : Exception("Cannot create file \"" + FullPath + "\". " + Reason) {}

// No path goes in: only the reason varies.
EWriteError::EWriteError(const std::string& Reason) : Exception("Stream write error. " + Reason) {}

EReadError::EReadError(const std::string& Reason) : Exception("Stream read error. " + Reason) {}
