// The pen's and the eraser's sizes from the settings and the canvas height, and the
// pen kind a setting means.

#include "tool/ink/PenSizes.h"

#include <gtest/gtest.h>

namespace tpt {
namespace {

TEST(PenSizes, FollowTheCanvasHeight) {
    struct Case {
        float ratio;
        int height;
        float pen;
        float eraser;
    };
    const Case cases[] = {
        {0.008f, 1080, 8.64f, 29.376f},                                 // 3.4 W beats 0.022 H
        {0.0f, 1080, 8.64f, 29.376f},                                   // no ratio: the default one
        {-1.0f, 1080, 8.64f, 29.376f},  {0.0001f, 1080, 1.0f, 23.76f},  // at least a pixel; 0.022 H
        {0.008f, 300, 2.4f, 10.0f},                                     // never less than 10
    };
    for (const Case& c : cases) {
        const float pen = PenSizes::PenWidth(c.ratio, c.height);
        EXPECT_NEAR(pen, c.pen, 1e-4) << c.ratio << " " << c.height;
        EXPECT_NEAR(PenSizes::EraserSize(pen, c.height), c.eraser, 1e-3)
            << c.ratio << " " << c.height;
    }
}

TEST(PenSizes, AKindNoneHasIsThePlainPen) {
    EXPECT_EQ(PenSizes::Kind(PenKindHighlighter), PenKindHighlighter);
    EXPECT_EQ(PenSizes::Kind(PenKindSmart), PenKindSmart);
    EXPECT_EQ(PenSizes::Kind(-1), PenKindPen);
    EXPECT_EQ(PenSizes::Kind(PenKindSmart + 1), PenKindPen);
}

}  // namespace
}  // namespace tpt
