/*
 * Moves a page number that starts at 1 and never passes the count, which grows by turning on or by
 * covering pages.
 */
#include "tool/board/BoardPages.h"

#include <limits>

namespace tpt {

void BoardPages::Next() noexcept {
    // At the largest int32_t another step would overflow, so the page stays.
    if (current == std::numeric_limits<int32_t>::max())
        return;
    ++current;
    if (current > count)
        count = current;
}

bool BoardPages::Previous() noexcept {
    if (current <= 1)
        return false;
    --current;
    return true;
}

void BoardPages::Cover(int32_t page) noexcept {
    if (page > count)
        count = page;
}

}  // namespace tpt
