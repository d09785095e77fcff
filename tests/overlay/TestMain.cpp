// GDI+ runs for the whole test program, as it does in the tool.
#include "common/Paint.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tpt::GdiplusSession gdiplus;
    if (!gdiplus.ok()) {
        fprintf(stderr, "GDI+ did not start\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
