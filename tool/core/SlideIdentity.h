#pragma once
// Which slide each position of the show holds, as the reads tell it: the key
// a position's ink is kept under (the slide's ID where the program gives one,
// else the position) and the other way round, where a slide is now. The one
// place that works this out: the canvas's pages, the pictures' numbers and the
// way back to where the last show ended all ask it.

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
    void Reset() noexcept;
    // A read: the slide at position has that ID (0: the program gives none).
    // The ink drawn on the position before it was known moves to the slide.
    std::optional<PageRebinding> Learn(int32_t position, int32_t slideId);
    // Every slide's ID in deck order (empty: the program gives none). When it
    // is another deck than before, what the reads named is of the deck as it
    // was, and whether the show runs through the whole deck is to be read again.
    void LearnDeck(const std::vector<int32_t>& slideIds);
    // The show's range was read: true when it runs through the whole deck in
    // order, none hidden. Only then is position i the deck's i-th slide; a custom
    // show, a range or hidden slides keep each position's own page until a read
    // names its slide.
    void LearnShowIsDeck(bool wholeDeck) noexcept { showIsDeck = wholeDeck; }

    // The deck is read and, where it names slides, so is how the show runs
    // through it: what the reads can tell of where slides are is known.
    bool Placed() const noexcept { return deckRead && (deck.empty() || showIsDeck.has_value()); }
    // The page a position shows: its slide's, once known, else the position's.
    PageKey KeyFor(int32_t position) const;
    // Where the page's slide is in the show now; 0 when it is not known to be in it.
    int32_t PositionOf(PageKey page) const;
    // Where the show that ended at lastPosition on slide lastSlideId (0: none
    // named) is in this show of count slides (0: not known): the slide's
    // position where it is known to be in the show, the position itself where
    // the program names no slides; 0 when neither.
    int32_t GoBackPosition(int32_t lastPosition, int32_t lastSlideId, int32_t count) const;

  private:
    std::map<int32_t, int32_t> read;  // position to slide ID, as reads named them
    std::vector<int32_t> deck;        // the deck's IDs in its order
    std::optional<bool> showIsDeck;
    bool deckRead = false;
};

}  // namespace tpt
