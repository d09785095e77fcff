// The one entry point of the test programs (target tpt_test_main): GoogleTest
// with GDI+ running for the whole program, as it does in the tool. A suite
// that needs more set up for all its tests registers a ::testing::Environment.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/Paint.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tpt::GdiplusSession gdiplus;
    if (!gdiplus.ok()) {
        std::fprintf(stderr, "GDI+ did not start\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
