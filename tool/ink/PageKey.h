#pragma once
// Which page of ink a slide shows. A slide the presentation program names by
// its ID keeps that page when slides are added or moved; where the program
// gives no ID, the page goes by the slide's position in the show. The board's
// pages and the program's own black, white and end screens have pages of
// their own, never a slide's.

#include <compare>
#include <cstdint>

namespace tpt {

enum class PageKind : uint8_t {
    Position = 0,  // the 1-based position in the show
    Slide = 1,     // the slide's ID
    Board = 2,     // the 1-based page of the board
    Screen = 3,    // a screen of the program's own in place of the slide (ShowScreen)
};

// The screens a presentation program shows instead of a slide, by the number
// its automation gives them (PowerPoint's PpSlideShowState).
enum class ShowScreen : int32_t {
    Black = 3,
    White = 4,
    End = 5,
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
constexpr PageKey BoardPage(int32_t page) noexcept {
    return {PageKind::Board, page};
}
constexpr PageKey ScreenPage(ShowScreen screen) noexcept {
    return {PageKind::Screen, static_cast<int32_t>(screen)};
}
// Whether a page is one of a slide (by ID or position).
constexpr bool IsSlidePage(PageKey page) noexcept {
    return page.kind == PageKind::Position || page.kind == PageKind::Slide;
}

// The page the canvas shows for the slide's page when the program reports
// its view state (0 when it reports none): a screen of its own, or the slide.
constexpr PageKey PageForViewState(int32_t viewState, PageKey slidePage) noexcept {
    switch (viewState) {
        case static_cast<int32_t>(ShowScreen::Black):
        case static_cast<int32_t>(ShowScreen::White):
        case static_cast<int32_t>(ShowScreen::End):
            return PageKey{PageKind::Screen, viewState};
        default:
            return slidePage;
    }
}

}  // namespace tpt
