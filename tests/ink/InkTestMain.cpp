/*
 * Starts GDI+ before the tests and returns 2 if that fails.
 */
#include "common/Paint.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tpt::GdiplusSession gdiplus;
    if (!gdiplus.ok())
        return 2;
    return RUN_ALL_TESTS();
}
