#include "TApplication.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Whether the tests run under Wine rather than on Windows itself.
bool UnderWine() {
    const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

// The name of the tests' own desktop: the program's process id follows it.
constexpr const wchar_t* DesktopPrefix = L"quellor-tests-";

// Whether the calling thread is on a desktop of the tests' own.
bool OnTestsDesktop() {
    wchar_t Name[64] = {};
    DWORD Needed = 0;
    return GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, Name,
                                     sizeof Name, &Needed) &&
           std::wstring(Name).starts_with(DesktopPrefix);
}

// Runs the tests again in a process of their own on a desktop that Wine's
// null graphics driver keeps: its windows are made, sized, shown and painted
// as on a screen, and appear on none, whatever display Wine has or lacks, as
// Qt's offscreen platform does for the Linux build. A process takes its
// graphics driver from the desktop that it starts on, once, when its first
// library reads the screen, before main: so the tests start anew there, with
// the same command line, output and error, and their status is returned.
// Wine's explorer makes the desktop and keeps it while a process uses it; it
// gets no handle of the tests', so their output pipe closes when they end.
int RunOnOffscreenDesktop() {
    const std::wstring Name = DesktopPrefix + std::to_wstring(GetCurrentProcessId());
    std::wstring Command = L"explorer.exe /desktop=" + Name + L",1024x768,null";
    const HANDLE Nothing =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW Start{};
    Start.cb = sizeof Start;
    Start.dwFlags = STARTF_USESTDHANDLES;
    Start.hStdInput = Start.hStdOutput = Start.hStdError = Nothing;
    PROCESS_INFORMATION Explorer{};
    const BOOL Made = CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &Start, &Explorer);
    if (Nothing != INVALID_HANDLE_VALUE)
        CloseHandle(Nothing);
    if (!Made) {
        std::fprintf(stderr, "cannot start Wine's explorer for a desktop of the tests' own\n");
        return 2;
    }
    // The explorer waits for input once the desktop and its window stand.
    const DWORD Ready = WaitForInputIdle(Explorer.hProcess, 30000);
    CloseHandle(Explorer.hThread);
    CloseHandle(Explorer.hProcess);
    if (Ready != 0) {
        std::fprintf(stderr, "Wine's explorer made no desktop within 30 seconds\n");
        return 2;
    }

    std::wstring Tests = GetCommandLineW();
    STARTUPINFOW There{};
    There.cb = sizeof There;
    There.lpDesktop = const_cast<wchar_t*>(Name.c_str());
    There.dwFlags = STARTF_USESTDHANDLES;
    There.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    There.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    There.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION Run{};
    if (!CreateProcessW(nullptr, Tests.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &There,
                        &Run)) {
        std::fprintf(stderr, "cannot start the tests on their desktop\n");
        return 2;
    }
    WaitForSingleObject(Run.hProcess, INFINITE);
    DWORD Status = 2;
    GetExitCodeProcess(Run.hProcess, &Status);
    CloseHandle(Run.hThread);
    CloseHandle(Run.hProcess);
    return static_cast<int>(Status);
}

} // namespace

// Runs the tests inside the application object, prepared as the program
// prepares it; under Wine on a desktop of their own that no screen shows.
int main(int argc, char** argv) {
    if (UnderWine() && !OnTestsDesktop())
        return RunOnOffscreenDesktop();
    ::testing::InitGoogleTest(&argc, argv);
    int Status;
    {
        TApplication Quellor(argc, argv);
        Quellor.Initialize();
        Status = RUN_ALL_TESTS();
    }
    return Status;
}
