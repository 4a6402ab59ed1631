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

// A file was created but could not be written to the end, or not flushed to
// the disk: "Stream write error. <reason>", such as "No space left on device".
class EWriteError : public Exception {
public:
    explicit EWriteError(const std::string& Reason);
};

// A file was opened but could not be read to the end: "Stream read error. <reason>".
class EReadError : public Exception {
public:
    explicit EReadError(const std::string& Reason);
};
