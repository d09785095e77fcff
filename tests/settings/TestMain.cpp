// GoogleTest entry with GDI+ running for the whole test program.
#include <gtest/gtest.h>

#include "common/Paint.h"

int main(int argc, char** argv) {
    tpt::GdiplusSession gdiplus;
    if (!gdiplus.ok())
        return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
