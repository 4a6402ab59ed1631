// The application object: Initialize turns the signals that a failed write
// raises (past the file size limit, into a closed pipe) into errors that the error
// box shows, instead of an end of the program. How each file error reaches
// the user as one box is tests/app/BadFiles_test's and TForm1_test's.

#include "Child.h"
#include "TApplication.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// After Initialize, a write that the system refuses with a signal (to a pipe
// that nobody reads any more, beyond the file size limit) fails with an
// error that the platform reports, and the program lives on.
TEST(TApplication, InitializeTurnsDeadlySignalsOfWritesIntoErrors) {
    TempDir Dir;
    const std::string Outcome = InChild([&] {
        Application->Initialize();
        int Pipe[2];
        if (::pipe(Pipe) != 0)
            return std::string("no pipe");
        ::close(Pipe[0]);
        const bool PipeRefused = ::write(Pipe[1], "x", 1) < 0 && errno == EPIPE;

        const rlimit Limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        const int File = ::open(Dir.File("big").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string Block(2048, 'x');
        const bool LimitRefused =
            ::pwrite(File, Block.data(), Block.size(), 1024) < 0 && errno == EFBIG;
        return std::string(PipeRefused ? "EPIPE" : "-") + (LimitRefused ? " EFBIG" : " -");
    });
    EXPECT_EQ(Outcome, "EPIPE EFBIG");
}

} // namespace
