#include "Exceptions.h"

EFOpenError::EFOpenError(const std::string& FullPath, const std::string& Reason)
    : Exception("Cannot open file \"" + FullPath + "\". " + Reason) {}

EFCreateError::EFCreateError(const std::string& FullPath, const std::string& Reason)
    : Exception("Cannot create file \"" + FullPath + "\". " + Reason) {}

EWriteError::EWriteError() : Exception("Stream write error") {}

EReadError::EReadError() : Exception("Stream read error") {}
