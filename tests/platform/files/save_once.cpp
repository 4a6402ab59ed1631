// quellor-save-once: saves a small drawing through OutputFile, as the line
// buffer saves one, for the test that kills a save at each of its system
// calls.
//
//   quellor-save-once [--no-unnamed-files] FILE
//
// Writes "saving" to its standard output just before the save begins, the
// mark from which the test counts the save's system calls, then "saved" or
// the error's message. --no-unnamed-files saves as on a file system without
// unnamed files (O_TMPFILE); where no system call filter can be had for it,
// it says why in a line "SKIP: …" and exits with 77.

#include "Exceptions.h"
#include "OutputFile.h"
#include "SystemCallFaults.h"

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    const bool NoUnnamed = argc == 3 && std::string(argv[1]) == "--no-unnamed-files";
    if (argc != 2 && !NoUnnamed) {
        std::fprintf(stderr, "usage: quellor-save-once [--no-unnamed-files] FILE\n");
        return 2;
    }
    if (NoUnnamed) {
        if (const std::string Why = SystemCallFiltersRefused(); !Why.empty()) {
            std::printf("SKIP: %s\n", Why.c_str());
            return 77;
        }
        if (!RefuseUnnamedFiles()) {
            std::fprintf(stderr, "cannot refuse unnamed files here\n");
            return 2;
        }
    }
    std::string Drawing;
    for (int Line = 0; Line < 1000; ++Line)
        Drawing += "LINE\r\n" + std::to_string(Line) + "\r\n";
    Drawing += "EOF\r\n";

    (void)!::write(1, "saving\n", 7);
    try {
        OutputFile File(argv[argc - 1], Drawing.size());
        File.Write(Drawing.data(), Drawing.size());
        File.Commit();
    } catch (const Exception& Error) {
        std::printf("%s\n", Error.Message().c_str());
        return 1;
    }
    std::printf("saved\n");
    return 0;
}
