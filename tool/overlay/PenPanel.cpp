/*
 * Arranges a grid of kind, width and colour buttons, reports which one was clicked and lights
 * those that match the settings. Button ids tie the steps together: the layout numbers the three
 * groups in consecutive ranges, and the finders, the click handler and the selection all compute
 * back from the same first ids. A click changes neither the settings nor the lit buttons; the
 * lights follow at the next SyncSelection or Layout.
 */
#include "tool/overlay/PenPanel.h"

#include <algorithm>
#include <cmath>

namespace tpt {

namespace {

constexpr int kColoursPerRow = 5;
// The kinds in rows of four: the pens, then the figures and the smart pen.
constexpr int kKindsPerRow = 4;
// Division rounded up, so a partly filled row still gets its height: 8 kinds give (8 + 3) / 4 = 2
// rows, and 9 would give 3.
constexpr int kKindRows = (static_cast<int>(PenKinds.size()) + kKindsPerRow - 1) / kKindsPerRow;
// Each range starts where the one before ends: with 4 widths and 9 colours, widths have ids 1 to
// 4, colours 5 to 13 and kinds from 14 on. A longer table shifts the later ranges by itself.
constexpr int kPenWidthFirstId = 1;
constexpr int kPenColorFirstId = kPenWidthFirstId + static_cast<int>(PenWidths.size());
constexpr int kPenKindFirstId = kPenColorFirstId + static_cast<int>(PenPalette.size());

const Button* FindById(const BarLayout& layout, int id) noexcept {
    for (const Button& b : layout.buttons) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

}  // namespace

// With u = 100, s is 72, g 7, p 14 and W 416. Two kind rows start at 14 and 93, the widths at 172
// and the two colour rows at 251 and 330.
BarLayout ComputePenPanelLayout(int u) {
    const int s = static_cast<int>(u * 0.72);
    const int g = std::max(3, static_cast<int>(u * 0.07));
    const int p = static_cast<int>(u * 0.14);
    const int W = 5 * s + 4 * g + 2 * p;
    // Left edge that centres a row of n buttons. For u = 100, five buttons start at 14, which is
    // the padding, and four at (416 - 309) / 2 = 53. A row of more than five would not fit the
    // width W.
    auto rowStart = [&](int n) { return (W - ((n - 1) * g + n * s)) / 2; };
    BarLayout layout;
    // The kinds' rows on top, laid out like the widths row under them. The kinds'
    // buttons come last in the list, so that widths and colours keep their places there.
    const int kindsTop = p;
    const int widthsTop = p + kKindRows * (s + g);

    const int widths = static_cast<int>(PenWidths.size());
    int x0 = rowStart(widths);
    for (int i = 0; i < widths; ++i) {
        Button b;
        int left = x0 + i * (s + g);
        b.rect = RECT{left, widthsTop, left + s, widthsTop + s};
        b.id = kPenWidthFirstId + i;
        b.glyph = GlyphDot;
        b.glyphArg = i;
        layout.buttons.push_back(b);
    }

    int y = widthsTop + s + g;
    const int colours = static_cast<int>(PenPalette.size());
    for (int first = 0; first < colours; first += kColoursPerRow) {
        // The last row may be short: 9 colours make rows of 5 and 4, and the second is centred on
        // its own count.
        int n = std::min(kColoursPerRow, colours - first);
        x0 = rowStart(n);
        for (int k = 0; k < n; ++k) {
            int j = first + k;
            Button b;
            int left = x0 + k * (s + g);
            b.rect = RECT{left, y, left + s, y + s};
            b.id = kPenColorFirstId + j;
            b.glyph = GlyphNone;
            b.swatch = PenPalette[j].color;
            layout.buttons.push_back(b);
        }
        y += s + g;
    }

    const int kinds = static_cast<int>(PenKinds.size());
    for (int k = 0; k < kinds; ++k) {
        const int row = k / kKindsPerRow;
        const int top = kindsTop + row * (s + g);
        Button b;
        // Kind 5 falls in row 1, column 1: for u = 100 its left is 53 + 79 = 132 and its top 93.
        // The min centres a short last row by the buttons it really has.
        int left = rowStart(std::min(kKindsPerRow, kinds - row * kKindsPerRow)) +
                   (k % kKindsPerRow) * (s + g);
        b.rect = RECT{left, top, left + s, top + s};
        b.id = kPenKindFirstId + k;
        b.glyph = PenKinds[k].glyph;
        layout.buttons.push_back(b);
    }
    layout.cornerRadius = BarCornerRadius(u);
    layout.width = W;
    // The colour loop has already added a gap below the last row, which is taken off again before
    // the bottom padding: 409 + 14 - 7 = 416 for u = 100.
    layout.height = y + p - g;
    return layout;
}

const Button* FindPenWidthButton(const BarLayout& layout, size_t index) noexcept {
    return index < PenWidths.size() ? FindById(layout, kPenWidthFirstId + static_cast<int>(index))
                                    : nullptr;
}

const Button* FindPenColorButton(const BarLayout& layout, size_t index) noexcept {
    return index < PenPalette.size() ? FindById(layout, kPenColorFirstId + static_cast<int>(index))
                                     : nullptr;
}

const Button* FindPenKindButton(const BarLayout& layout, size_t index) noexcept {
    return index < PenKinds.size() ? FindById(layout, kPenKindFirstId + static_cast<int>(index))
                                   : nullptr;
}

size_t PenKindIndex(int32_t penKind) noexcept {
    return penKind >= 0 && static_cast<size_t>(penKind) < PenKinds.size()
               ? static_cast<size_t>(penKind)
               : 0;
}

// A ratio of 0.01 lies 0.002 from the second width and 0.0035 from the third, so it gives 1. The
// strict comparison keeps the earlier index on a tie, and a NaN ratio never compares less and
// gives 0.
int NearestPenWidth(float ratio) noexcept {
    int best = 0;
    float bestDistance = 1e9f;
    for (int i = 0; i < static_cast<int>(PenWidths.size()); ++i) {
        float distance = std::fabs(PenWidths[i].ratio - ratio);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Alpha is compared too, so 0x80111111 does not match the palette's 0xFF111111.
int PaletteIndex(uint32_t color) noexcept {
    for (int j = 0; j < static_cast<int>(PenPalette.size()); ++j) {
        if (PenPalette[j].color == color)
            return j;
    }
    return -1;
}

void PenPanel::Layout(int h, int dpi) {
    ApplyLayout(ComputePenPanelLayout(BarUnit(h, dpi)));
    // Read through the reference given to the constructor, so each layout shows the values held at
    // that moment. The settings object must outlive the panel.
    ApplySelection(settings);
}

void PenPanel::OnButtonClicked(int id) {
    // The id is tried as an offset into each range, and at most one fits: id 7 gives width 6,
    // which is too large, kind -7, which is negative, and colour 2, which is reported.
    const int width = id - kPenWidthFirstId;
    const int color = id - kPenColorFirstId;
    const int kind = id - kPenKindFirstId;
    if (kind >= 0 && kind < static_cast<int>(PenKinds.size())) {
        if (onKindChosen)
            onKindChosen(static_cast<size_t>(kind));
    } else if (width >= 0 && width < static_cast<int>(PenWidths.size())) {
        if (onWidthChosen)
            onWidthChosen(static_cast<size_t>(width));
    } else if (color >= 0 && color < static_cast<int>(PenPalette.size())) {
        if (onColorChosen)
            onColorChosen(static_cast<size_t>(color));
    }
}

// Lights the buttons from current without keeping it; the next Layout goes back to the settings of
// the constructor.
void PenPanel::SyncSelection(const Settings& current) {
    ApplySelection(current);
    Redraw();
}

void PenPanel::ApplySelection(const Settings& current) {
    auto firstWithId = [this](int id) -> Button* {
        auto it = std::find_if(buttons.begin(), buttons.end(),
                               [id](const Button& b) { return b.id == id; });
        return it == buttons.end() ? nullptr : &*it;
    };
    // Some width always counts as chosen, even for a ratio that is not in the table.
    const int best = NearestPenWidth(current.penRatio);
    for (int i = 0; i < static_cast<int>(PenWidths.size()); ++i) {
        if (Button* b = firstWithId(kPenWidthFirstId + i))
            b->selected = i == best;
    }
    // Colours need an exact match, so a pen colour outside the palette leaves all of them unlit
    // instead of lighting a similar one.
    for (int j = 0; j < static_cast<int>(PenPalette.size()); ++j) {
        if (Button* b = firstWithId(kPenColorFirstId + j))
            b->selected = PenPalette[j].color == current.penColor;
    }
    const size_t kind = PenKindIndex(current.penKind);
    for (size_t k = 0; k < PenKinds.size(); ++k) {
        if (Button* b = firstWithId(kPenKindFirstId + static_cast<int>(k)))
            b->selected = k == kind;
    }
}

}  // namespace tpt
