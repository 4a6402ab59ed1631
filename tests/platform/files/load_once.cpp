// quellor-load-once: loads a file as the program loads a G-code program, and
// writes the bytes that the load read to the standard output, for the tests
// of interrupted and short reads.
//
//   quellor-load-once FILE
//
// Writes "loading" to its standard error just before the load begins, the
// mark from which a test counts the load's system calls. Exits 1 with the
// error's message on the standard error when the load fails.

#include "Exceptions.h"
#include "Files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quellor-load-once FILE\n");
        return 2;
    }
    std::string Bytes;
    std::fputs("loading\n", stderr);
    try {
        Bytes.resize(ReadFileBytes(argv[1], [&Bytes](std::size_t Size) {
            Bytes.resize(Size);
            return Bytes.data();
        }));
    } catch (const Exception& Error) {
        std::fprintf(stderr, "%s\n", Error.Message().c_str());
        return 1;
    }
    std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
    return 0;
}
