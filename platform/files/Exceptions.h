#pragma once

#include <stdexcept>
#include <string>

// The errors that the platform raises. Each carries the exact text that the
// error box shows (before the box adds its closing full stop). No exception
// ever leaves an event handler into Qt: TApplication::Dispatch catches it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
    std::string Message() const { return what(); }
};

// A file could not be opened for reading: "Cannot open file "<path>". <reason>".
class EFOpenError : public Exception {
public:
    EFOpenError(const std::string& FullPath, const std::string& Reason);
};

// A file could not be created for writing: "Cannot create file "<path>". <reason>".
class EFCreateError : public Exception {
public:
    EFCreateError(const std::string& FullPath, const std::string& Reason);
};

// A file was created but could not be written to the end (a full disk).
class EWriteError : public Exception {
public:
    EWriteError();
};

// A file was opened but could not be read to the end.
class EReadError : public Exception {
public:
    EReadError();
};
