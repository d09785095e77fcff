#include "tool/core/SlideIdentity.h"

namespace tpt {

std::optional<PageRebinding> SlideIdentity::Learn(int32_t position, int32_t slideId) {
    if (position <= 0 || slideId == 0)
        return std::nullopt;
    // A slide is at one position only: one it was learnt at before has moved.
    for (auto it = ids.begin(); it != ids.end();) {
        if (it->second == slideId && it->first != position)
            it = ids.erase(it);
        else
            ++it;
    }
    ids[position] = slideId;
    return PageRebinding{PositionPage(position), SlidePage(slideId)};
}

void SlideIdentity::LearnDeck(const std::vector<int32_t>& slideIds) {
    if (slideIds.empty())
        return;
    ids.clear();
    for (size_t i = 0; i < slideIds.size(); ++i)
        ids[static_cast<int32_t>(i + 1)] = slideIds[i];
}

PageKey SlideIdentity::KeyFor(int32_t position) const {
    auto it = ids.find(position);
    return it == ids.end() ? PositionPage(position) : SlidePage(it->second);
}

int32_t SlideIdentity::PositionOf(PageKey page) const {
    if (page.kind == PageKind::Position)
        return page.value;
    if (page.kind != PageKind::Slide)
        return 0;  // the board's and the program's screens are no slide
    for (const auto& [position, id] : ids) {
        if (id == page.value)
            return position;
    }
    return 0;
}

}  // namespace tpt
