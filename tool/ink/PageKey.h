#pragma once
// Which page of ink a slide shows. A slide the presentation program names by
// its ID keeps that page when slides are added or moved; where the program
// gives no ID, the page goes by the slide's position in the show.

#include <compare>
#include <cstdint>

namespace tpt {

enum class PageKind : uint8_t {
    Position = 0,  // the 1-based position in the show
    Slide = 1,     // the slide's ID
};

struct PageKey {
    PageKind kind = PageKind::Position;
    int32_t value = 1;

    friend auto operator<=>(const PageKey&, const PageKey&) = default;
};

constexpr PageKey PositionPage(int32_t position) noexcept {
    return {PageKind::Position, position};
}
constexpr PageKey SlidePage(int32_t slideId) noexcept {
    return {PageKind::Slide, slideId};
}

}  // namespace tpt
