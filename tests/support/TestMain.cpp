#include "TApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Runs the tests inside the application object, on Qt's offscreen platform
// unless a display platform is asked for, with a home folder of their own, so
// that what Qt remembers for the user (the file dialog's last folder) starts
// empty and never reaches the real user's settings. A test that runs this
// program again as a new run passes its home folder in QUELLOR_TEST_HOME.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string Home;
    if (const char* Given = std::getenv("QUELLOR_TEST_HOME")) {
        Home = Given;
    } else {
        Home = (std::filesystem::temp_directory_path() / "quellor-home-XXXXXX").string();
        if (!::mkdtemp(Home.data()))
            return 2;
    }
    ::setenv("HOME", Home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest(&argc, argv);
    int Status;
    {
        TApplication Quellor(argc, argv);
        Status = RUN_ALL_TESTS();
    }
    if (!std::getenv("QUELLOR_TEST_HOME")) {
        std::error_code Ignored;
        std::filesystem::remove_all(Home, Ignored);
    }
    return Status;
}
