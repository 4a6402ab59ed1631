#include "OpenExisting.h"

#include "WideNames.h"

namespace {

// One open, shared by the caller and the thread that makes it: whichever of
// the two is done with it last (Claimed already set) deletes it, so that a
// caller that gives up leaves the thread to close what it opens late.
struct OpenRequest {
    std::wstring Path;
    DWORD Access;
    DWORD Share;
    DWORD Flags;
    HANDLE File = INVALID_HANDLE_VALUE;
    DWORD Error = ERROR_SUCCESS;
    LONG Claimed = 0;
};

DWORD WINAPI Open(void* Data) {
    auto* Request = static_cast<OpenRequest*>(Data);
    Request->File = ::CreateFileW(Request->Path.c_str(), Request->Access, Request->Share, nullptr,
                                  OPEN_EXISTING, Request->Flags, nullptr);
    Request->Error = ::GetLastError();
    if (::InterlockedExchange(&Request->Claimed, 1) == 1) { // given up by the caller
        if (Request->File != INVALID_HANDLE_VALUE)
            ::CloseHandle(Request->File);
        delete Request;
    }
    return 0;
}

} // namespace

Handle OpenExisting(const std::wstring& Path, DWORD Access, DWORD Share, DWORD Flags,
                    DWORD WaitMilliseconds) {
    auto* Request = new OpenRequest{SystemPath(Path), Access, Share, Flags};
    const HANDLE Thread = ::CreateThread(nullptr, 0, Open, Request, 0, nullptr);
    if (!Thread) {
        const DWORD Error = ::GetLastError();
        delete Request;
        ::SetLastError(Error);
        return {};
    }
    if (::WaitForSingleObject(Thread, WaitMilliseconds) == WAIT_TIMEOUT) {
        // The open waits on another program: cancelled, it ends at once
        // (ERROR_OPERATION_ABORTED); where it cannot be, it is left to end
        // on its own.
        ::CancelSynchronousIo(Thread);
        ::WaitForSingleObject(Thread, 100);
    }
    ::CloseHandle(Thread);
    if (::InterlockedExchange(&Request->Claimed, 1) == 0) { // still waiting: given up
        ::SetLastError(ERROR_SHARING_VIOLATION);
        return {};
    }
    Handle File(Request->File);
    const DWORD Error = Request->Error;
    delete Request;
    ::SetLastError(Error == ERROR_OPERATION_ABORTED ? ERROR_SHARING_VIOLATION : Error);
    return File;
}
