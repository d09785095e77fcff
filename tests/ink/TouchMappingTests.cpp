/*
 * Feeds TouchToCanvas a table of contacts in hundredths of a pixel, with the window's rectangle in
 * logical and in physical coordinates, and checks the canvas point to a thousandth.
 */
#include "tool/ink/TouchMapping.h"

#include <gtest/gtest.h>

namespace tpt {
namespace {

struct TouchCase {
    const char* name;
    long x100, y100;
    RECT logical, physical;
    float canvasX, canvasY;
};

TEST(TouchToCanvas, LandsUnderTheFinger) {
    // On the second monitor x is 288000 / 100 - 1920 = 960 physical pixels from the window's left
    // edge, and 1536 / 1920 of that is 768. An empty physical rectangle means no scaling: 300 -
    // 100 = 200.
    const TouchCase cases[] = {
        {"unscaled, window offset",
         15050,
         10025,
         {100, 50, 499, 349},
         {100, 50, 499, 349},
         50.5f,
         50.25f},
        {"150 %, primary monitor", 96000, 54000, {0, 0, 1280, 720}, {0, 0, 1920, 1080}, 640, 360},
        {"150 %, keeps hundredths", 15, 30, {0, 0, 1280, 720}, {0, 0, 1920, 1080}, 0.1f, 0.2f},
        {"125 %, second monitor",
         288000,
         54000,
         {1536, 0, 3072, 864},
         {1920, 0, 3840, 1080},
         768,
         432},
        {"conversion failed: unscaled", 30000, 20000, {100, 50, 499, 349}, {0, 0, 0, 0}, 200, 150},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const InkPoint p = TouchToCanvas(c.x100, c.y100, c.logical, c.physical);
        EXPECT_NEAR(p.x, c.canvasX, 1e-3);
        EXPECT_NEAR(p.y, c.canvasY, 1e-3);
    }
}

}  // namespace
}  // namespace tpt
