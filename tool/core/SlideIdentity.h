#pragma once
// Which slide each position of the show holds, as the reads tell it: the key
// a position's ink is kept under (the slide's ID where the program gives one,
// else the position) and the other way round, where a slide is now.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tool/ink/PageKey.h"

namespace tpt {

// Ink drawn under from belongs to to.
struct PageRebinding {
    PageKey from;
    PageKey to;
};

class SlideIdentity {
  public:
    void Reset() noexcept { ids.clear(); }
    // A read: the slide at position has that ID (0: the program gives none).
    // The ink drawn on the position before it was known moves to the slide.
    std::optional<PageRebinding> Learn(int32_t position, int32_t slideId);
    // Every slide's ID in show order (empty: the program gives none).
    void LearnDeck(const std::vector<int32_t>& slideIds);

    // The page a position shows: its slide's, once known, else the position's.
    PageKey KeyFor(int32_t position) const;
    // Where the page's slide is in the show now; 0 when it is not known to be in it.
    int32_t PositionOf(PageKey page) const;
    bool Knows(int32_t position) const { return ids.count(position) != 0; }

  private:
    std::map<int32_t, int32_t> ids;  // position to slide ID
};

}  // namespace tpt
