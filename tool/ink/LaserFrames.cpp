#include "tool/ink/LaserFrames.h"

#include "tool/ink/InkReach.h"
#include "tool/ink/PixelRect.h"

namespace tpt {

std::vector<RECT> LaserFrames::Advance(uint64_t now) {
    std::vector<RECT> areas;
    for (const InkRect& area : trails.Advance(now))
        areas.push_back(CoveringRect(area, kInkReach));
    return areas;
}

}  // namespace tpt
