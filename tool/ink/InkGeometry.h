#pragma once
// Plain float geometry of the ink layer, in pixels of the canvas window.

namespace tpt {

struct InkPoint {
    float x = 0;
    float y = 0;
};

// x, y is the top-left corner; w, h the extent.
struct InkRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

}  // namespace tpt
