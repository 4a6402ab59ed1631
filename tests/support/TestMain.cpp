#include "TApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Runs the tests inside the application object, on Qt's offscreen platform
// unless a display platform is asked for.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    TApplication Quellor(argc, argv);
    return RUN_ALL_TESTS();
}
