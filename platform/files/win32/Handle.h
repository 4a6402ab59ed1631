#pragma once

#include <utility>

#include <windows.h>

// An open handle of a file or folder, closed when it goes; empty when the
// open failed (INVALID_HANDLE_VALUE).
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE File) : handle_(File) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& Other) noexcept : handle_(Other.release()) {}
    Handle& operator=(Handle&& Other) noexcept {
        reset(Other.release());
        return *this;
    }
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    void reset(HANDLE File = INVALID_HANDLE_VALUE) {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        handle_ = File;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
