// quellor-file-check: loads or saves one file through the file layer, as the
// program does, for the checks that only Windows itself can answer
// (check-on-windows.ps1) and for the test of names passed on the command
// line under Wine.
//
//   quellor-file-check load FILE         the bytes loaded, to the standard output
//   quellor-file-check save FILE [SIZE]  a drawing of SIZE bytes (default 16,000)
//   quellor-file-check convert PROGRAM DRAWING
//                                        the program's bytes saved as the drawing,
//                                        made from the program's rights
//   quellor-file-check oplock FILE SECONDS
//                                        takes a batch oplock on FILE, as a
//                                        program that caches it open does, prints
//                                        "held", and keeps it SECONDS without
//                                        giving it up when asked
//
// Prints "saved" or the error's message (UTF-8), and exits 0, or 1 when the
// load or the save fails.
#include "Exceptions.h"
#include "Files.h"
#include "OutputFile.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

std::string Utf8(const wchar_t* Text) {
    const int Size = ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<std::size_t>(Size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, Result.data(), Size, nullptr, nullptr);
    Result.resize(Result.empty() ? 0 : Result.size() - 1);
    return Result;
}

int Load(const std::string& Name) {
    std::string Bytes;
    Bytes.resize(ReadFileBytes(Name, [&Bytes](std::size_t Size) {
        Bytes.resize(Size);
        return Bytes.data();
    }));
    ::_setmode(::_fileno(stdout), _O_BINARY);
    std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
    return 0;
}

int Convert(const std::string& Program, const std::string& Drawing) {
    std::string Bytes;
    FileRights Rights;
    Bytes.resize(ReadFileBytes(
        Program,
        [&Bytes](std::size_t Size) {
            Bytes.resize(Size);
            return Bytes.data();
        },
        &Rights));
    OutputFile File(Drawing, Bytes.size(), Rights);
    File.Write(Bytes.data(), Bytes.size());
    File.Commit();
    std::printf("saved\n");
    return 0;
}

int Save(const std::string& Name, unsigned long long Size) {
    const std::string Line = "LINE\r\n";
    OutputFile File(Name, Size);
    std::string Piece;
    while (Piece.size() < (1 << 20))
        Piece += Line;
    for (unsigned long long Left = Size; Left > 0;) {
        const std::size_t Now = Left < Piece.size() ? static_cast<std::size_t>(Left) : Piece.size();
        File.Write(Piece.data(), Now);
        Left -= Now;
    }
    File.Commit();
    std::printf("saved\n");
    return 0;
}

int HoldOplock(const wchar_t* Name, unsigned long Seconds) {
    const HANDLE File =
        ::CreateFileW(Name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return 1;
    OVERLAPPED Request{};
    Request.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Granted, the request stays pending until the oplock is to be broken.
    if (::DeviceIoControl(File, FSCTL_REQUEST_BATCH_OPLOCK, nullptr, 0, nullptr, 0, nullptr,
                          &Request) ||
        ::GetLastError() != ERROR_IO_PENDING) {
        std::printf("not granted\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    ::Sleep(Seconds * 1000);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::string Command = argc >= 3 ? Utf8(argv[1]) : "";
    if (!(argc == 3 && Command == "load") && !((argc == 3 || argc == 4) && Command == "save") &&
        !(argc == 4 && (Command == "convert" || Command == "oplock"))) {
        std::fprintf(stderr, "usage: quellor-file-check load FILE | save FILE [SIZE] | "
                             "convert PROGRAM DRAWING | oplock FILE SECONDS\n");
        return 2;
    }
    if (Command == "oplock")
        return HoldOplock(argv[2], std::wcstoul(argv[3], nullptr, 10));
    try {
        if (Command == "load")
            return Load(Utf8(argv[2]));
        if (Command == "convert")
            return Convert(Utf8(argv[2]), Utf8(argv[3]));
        return Save(Utf8(argv[2]), argc == 4 ? std::wcstoull(argv[3], nullptr, 10) : 16000);
    } catch (const Exception& Error) {
        std::printf("%s\n", Error.Message().c_str());
        return 1;
    }
}
