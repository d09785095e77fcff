#include "tool/core/SlideIdentity.h"

#include <algorithm>

namespace tpt {

void SlideIdentity::Reset() noexcept {
    read.clear();
    deck.clear();
    showIsDeck.reset();
    deckRead = false;
}

std::optional<PageRebinding> SlideIdentity::Learn(int32_t position, int32_t slideId) {
    if (position <= 0 || slideId == 0)
        return std::nullopt;
    // A slide is at one position only: one it was learnt at before has moved.
    for (auto it = read.begin(); it != read.end();) {
        if (it->second == slideId && it->first != position)
            it = read.erase(it);
        else
            ++it;
    }
    read[position] = slideId;
    return PageRebinding{PositionPage(position), SlidePage(slideId)};
}

void SlideIdentity::LearnDeck(const std::vector<int32_t>& slideIds) {
    deckRead = true;
    // The same deck read again (a show back from a pause) changes nothing.
    if (slideIds.empty() || slideIds == deck)
        return;
    // Another deck (slides added or moved): positions named before may have moved.
    read.clear();
    deck = slideIds;
    showIsDeck.reset();
}

PageKey SlideIdentity::KeyFor(int32_t position) const {
    if (auto it = read.find(position); it != read.end())
        return SlidePage(it->second);
    if (showIsDeck == true && position >= 1 && position <= static_cast<int32_t>(deck.size()))
        return SlidePage(deck[static_cast<size_t>(position - 1)]);
    return PositionPage(position);
}

int32_t SlideIdentity::PositionOf(PageKey page) const {
    if (page.kind == PageKind::Position)
        return page.value;
    if (page.kind != PageKind::Slide)
        return 0;  // the board's and the program's screens are no slide
    for (const auto& [position, id] : read) {
        if (id == page.value)
            return position;
    }
    if (showIsDeck != true)
        return 0;  // a custom show's positions count within the show, not the deck
    auto it = std::find(deck.begin(), deck.end(), page.value);
    if (it == deck.end())
        return 0;
    const int32_t position = static_cast<int32_t>(it - deck.begin()) + 1;
    // A read named another slide there since.
    return KeyFor(position) == page ? position : 0;
}

int32_t SlideIdentity::GoBackPosition(int32_t lastPosition, int32_t lastSlideId,
                                      int32_t count) const {
    // Where the program names this show's slides, the slide is the place.
    if (lastSlideId != 0 && !deck.empty())
        return PositionOf(SlidePage(lastSlideId));
    if (lastPosition >= 1 && (count <= 0 || lastPosition <= count))
        return lastPosition;
    return 0;
}

}  // namespace tpt
