/*
 * Builds a bar of two turn buttons with a text field between them, and decides what it says and
 * which clicks count. ComputePageBarLayout depends on the unit alone; Layout hands its result to
 * the base bar. The page, the count and the board and blocked flags are the shared state from
 * which label, dimming and click handling are derived, so the setters refresh the dimming before
 * they redraw. Clicks leave through onCommand and change no page number here.
 */
#include "tool/overlay/PageBar.h"

#include <algorithm>

namespace tpt {

namespace {

constexpr int kPreviousId = 1;
constexpr int kNextId = 2;
constexpr int kLabelId = 3;
constexpr uint32_t kLabelColor = 0xFFF2F2F2;

Button MakeButton(int id, Glyph glyph, RECT rect) {
    Button b;
    b.rect = rect;
    b.id = id;
    b.glyph = glyph;
    return b;
}

}  // namespace

// With u = 100, pad is 8, gap 6, b 84 and label 190: previous spans 8 to 92, the label 98 to 288
// and next 294 to 378. The width of 386 then leaves the same pad on the right as on the left.
BarLayout ComputePageBarLayout(int u) {
    const int pad = static_cast<int>(u * 0.08);
    const int gap = std::max(3, static_cast<int>(u * 0.06));
    const int b = static_cast<int>(u * 0.84);
    const int top = (u - b) / 2;
    const int label = static_cast<int>(u * 1.9);
    BarLayout layout;
    layout.buttons.push_back(
        MakeButton(kPreviousId, GlyphPrevious, RECT{pad, top, pad + b, top + b}));
    layout.buttons.push_back(
        MakeButton(kNextId, GlyphNext,
                   RECT{label + 2 * gap + pad + b, top, label + 2 * gap + pad + 2 * b, top + b}));
    Button labelButton = MakeButton(kLabelId, GlyphNone,
                                    RECT{pad + b + gap, static_cast<int>(u * 0.15),
                                         pad + b + gap + label, static_cast<int>(u * 0.85)});
    labelButton.ownerDrawn = true;  // the page text, painted by the bar
    layout.buttons.push_back(labelButton);
    layout.cornerRadius = BarCornerRadius(u);
    layout.width = 2 * (pad + gap + b) + label;
    layout.height = u;
    return layout;
}

// Any command other than Previous and Next is looked up as the label. The result points into
// layout.buttons, so it is valid only while that vector lives unchanged.
const Button* FindPageBarButton(const BarLayout& layout, PageBarCommand command) noexcept {
    const int id = command == PageBarCommand::Previous ? kPreviousId
                   : command == PageBarCommand::Next   ? kNextId
                                                       : kLabelId;
    for (const Button& b : layout.buttons) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

std::wstring PageLabelText(int page, int count) {
    if (page <= 0)
        return L"第 ? 页";
    if (count <= 0)
        return L"第 " + std::to_wstring(page) + L" 页";
    return L"第 " + std::to_wstring(page) + L"/" + std::to_wstring(count) + L" 页";
}

std::wstring BoardLabelText(int page, int count) {
    return L"白板 " + std::to_wstring(page) + L"/" + std::to_wstring(count);
}

void PageBar::Layout(int h, int dpi) {
    ApplyLayout(ComputePageBarLayout(BarUnit(h, dpi)));
    // The computed layout carries no dimming, so it has to be put on the new buttons again.
    ApplyBlocked();
}

void PageBar::SetBlocked(bool on) {
    if (on == blocked)
        return;
    blocked = on;
    ApplyBlocked();
    Redraw();
}

void PageBar::ApplyBlocked() noexcept {
    for (Button& b : buttons) {
        if (b.id == kPreviousId || b.id == kNextId)
            b.dimmed = blocked && !board;  // the board's own pages still turn
    }
}

void PageBar::SetPage(int newPage, int newCount) {
    ShowLabel(newPage, newCount, false);
}

void PageBar::SetBoardPage(int newPage, int newCount) {
    ShowLabel(newPage, newCount, true);
}

// The board flag belongs in the comparison: slide 2 of 3 and board page 2 of 3 have equal numbers
// but different labels, and while blocked also different dimming.
void PageBar::ShowLabel(int newPage, int newCount, bool onBoard) {
    // A read that finds the page as it was (one every 2 s) draws nothing.
    if (newPage == page && newCount == count && onBoard == board)
        return;
    page = newPage;
    count = newCount;
    board = onBoard;
    ApplyBlocked();
    Redraw();
}

void PageBar::OnButtonClicked(int id) {
    if (!onCommand)
        return;
    // The exact opposite of the dimming condition in ApplyBlocked; the two must change together,
    // or a dimmed button would still turn pages. The label does not depend on it and reports
    // clicks even while blocked.
    const bool turns = !blocked || board;
    if (id == kPreviousId && turns)
        onCommand(PageBarCommand::Previous);
    else if (id == kNextId && turns)
        onCommand(PageBarCommand::Next);
    else if (id == kLabelId)
        onCommand(PageBarCommand::Label);
}

void PageBar::Paint(Gdiplus::Graphics& graphics, const RECT&) {
    PaintBarBackground(graphics);
    PaintButtons(graphics);
    // Searched from the back because the layout appends the label last.
    auto label = std::find_if(buttons.rbegin(), buttons.rend(),
                              [](const Button& b) { return b.id == kLabelId; });
    if (label == buttons.rend())
        return;
    const RECT& r = label->rect;
    Gdiplus::RectF rect(static_cast<float>(r.left), static_cast<float>(r.top),
                        static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top));
    DrawCenteredText(graphics, PageLabelText(), rect, kLabelColor, std::max(9.0f, 0.3f * Height()));
}

}  // namespace tpt
