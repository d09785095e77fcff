/*
 * Sizes text buttons to their captions, paints those captions and turns clicks into actions. The
 * choices and the unit are the shared state: Layout stores the unit and SetChoices the choices,
 * and either one recomputes the buttons from both. Paint builds the captions from the same
 * choices, so buttons and text must be renewed together. A click only reports through onAction; a
 * button leaves when SetChoices later brings 0 for it.
 */
#include "tool/overlay/RestoreBar.h"

#include <algorithm>

namespace tpt {

namespace {

constexpr int kRestoreId = 1;
constexpr int kGoBackId = 2;
constexpr int kCloseId = 3;
constexpr uint32_t kTextColor = 0xFFF2F2F2;
constexpr wchar_t kCloseText[] = L"✕";

// Used both for measuring and for painting; a different size in either place would make captions
// too wide or too narrow for their buttons.
float TextSize(int u) noexcept {
    return std::max(9.0f, 0.3f * static_cast<float>(u));
}

// How wide the text is drawn: Chinese characters an em, the rest about half.
int TextWidth(const std::wstring& text, int u) noexcept {
    // For "恢复批注（3 页）" seven wide characters, the full-width brackets among them, and two narrow
    // ones make 8.12 ems. At u = 100 the text size is 30, so the width is 243.6, rounded to 244.
    float ems = 0;
    for (wchar_t c : text)
        ems += c >= 0x2E80 ? 1.0f : 0.56f;
    return static_cast<int>(ems * TextSize(u) + 0.5f);
}

std::wstring TextOf(int id, const RestoreChoices& choices) {
    switch (id) {
        case kRestoreId:
            return RestoreButtonText(choices.pages);
        case kGoBackId:
            return GoBackButtonText(choices.position);
        default:
            return kCloseText;
    }
}

}  // namespace

std::wstring RestoreButtonText(int pages) {
    return L"恢复批注（" + std::to_wstring(pages) + L" 页）";
}

std::wstring GoBackButtonText(int position) {
    return L"回到第 " + std::to_wstring(position) + L" 页";
}

// With u = 100, 3 pages and no position, the restore button is 244 + 50 wide and spans 8 to 302,
// the close button spans 310 to 394, and the bar is 402 wide. With neither choice the close button
// stands alone.
BarLayout ComputeRestoreBarLayout(int u, const RestoreChoices& choices) {
    const int pad = static_cast<int>(u * 0.08);
    const int gap = std::max(3, pad);
    const int b = static_cast<int>(u * 0.84);
    const int top = (u - b) / 2;
    BarLayout layout;
    int x = pad;
    auto add = [&](int id, int width) {
        Button button;
        button.rect = RECT{x, top, x + width, top + b};
        button.id = id;
        layout.buttons.push_back(button);
        x += width + gap;
    };
    const int margin = static_cast<int>(u * 0.5);
    if (choices.pages > 0)
        add(kRestoreId, TextWidth(RestoreButtonText(choices.pages), u) + margin);
    if (choices.position > 0)
        add(kGoBackId, TextWidth(GoBackButtonText(choices.position), u) + margin);
    add(kCloseId, b);
    layout.cornerRadius = BarCornerRadius(u);
    // Each add leaves x one gap past its button; that gap is replaced by the padding.
    layout.width = x - gap + pad;
    layout.height = u;
    return layout;
}

RestoreAction RestoreActionOf(int id) noexcept {
    return id == kRestoreId  ? RestoreAction::Restore
           : id == kGoBackId ? RestoreAction::GoBack
                             : RestoreAction::Close;
}

void RestoreBar::Layout(int h, int dpi) {
    unit = BarUnit(h, dpi);
    ApplyLayout(ComputeRestoreBarLayout(unit, choices));
}

void RestoreBar::SetChoices(const RestoreChoices& newChoices) {
    if (newChoices == choices)
        return;
    choices = newChoices;
    // Before the first Layout the unit is 0 and would give buttons without size; the choices are
    // kept, and Layout uses them later.
    if (unit > 0)
        ApplyLayout(ComputeRestoreBarLayout(unit, choices));
    Redraw();
}

void RestoreBar::OnButtonClicked(int id) {
    if (onAction)
        onAction(RestoreActionOf(id));
}

void RestoreBar::Paint(Gdiplus::Graphics& graphics, const RECT&) {
    PaintBarBackground(graphics);
    PaintButtons(graphics);
    for (const Button& button : buttons) {
        const RECT& r = button.rect;
        const Gdiplus::RectF rect(static_cast<float>(r.left), static_cast<float>(r.top),
                                  static_cast<float>(r.right - r.left),
                                  static_cast<float>(r.bottom - r.top));
        DrawCenteredText(graphics, TextOf(button.id, choices), rect, kTextColor, TextSize(unit));
    }
}

}  // namespace tpt
