#pragma once
// Pop-up chooser of the pen kind, width and colour.

#include "common/Settings.h"
#include "tool/overlay/Panel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tpt {

struct PenWidth {
    const wchar_t* name;
    float ratio;  // pen width as a fraction of the canvas height
};
struct PenKindChoice {
    const wchar_t* name;
    Glyph glyph;  // PenKinds[k] is the choice of PenKind k
};
struct PenColor {
    const wchar_t* name;
    uint32_t color;  // AARRGGBB
};

inline constexpr std::array<PenKindChoice, 8> PenKinds{{
    {L"笔", GlyphPen},
    {L"荧光笔", GlyphHighlighter},
    {L"激光笔", GlyphLaser},
    {L"直线", GlyphLine},
    {L"矩形", GlyphRectangle},
    {L"椭圆", GlyphEllipse},
    {L"箭头", GlyphArrow},
    {L"智能笔", GlyphSmartPen},
}};

inline constexpr std::array<PenWidth, 4> PenWidths{{
    {L"细", 0.0045f},
    {L"中", 0.008f},
    {L"粗", 0.0135f},
    {L"特粗", 0.021f},
}};

inline constexpr std::array<PenColor, 9> PenPalette{{
    {L"黑色", 0xFF111111},
    {L"灰色", 0xFF8A8F98},
    {L"白色", 0xFFFFFFFF},
    {L"红色", 0xFFFF3B30},
    {L"橙色", 0xFFFF8A1E},
    {L"黄色", 0xFFFFCC00},
    {L"绿色", 0xFF28C76F},
    {L"青色", 0xFF22C3D6},
    {L"蓝色", 0xFF2D7FF9},
}};

// Buttons and size of the pen panel for unit u (nothing selected).
BarLayout ComputePenPanelLayout(int u);
// The button of PenWidths[index] or PenPalette[index] in a pen panel layout;
// null if it has none.
const Button* FindPenWidthButton(const BarLayout& layout, size_t index) noexcept;
const Button* FindPenColorButton(const BarLayout& layout, size_t index) noexcept;
const Button* FindPenKindButton(const BarLayout& layout, size_t index) noexcept;
// Index into PenWidths nearest to ratio; the first wins a tie.
int NearestPenWidth(float ratio) noexcept;
// Index into PenPalette of exactly color, -1 if it is not there.
int PaletteIndex(uint32_t color) noexcept;
// Index into PenKinds of a settings value; anything unknown is the pen.
size_t PenKindIndex(int32_t penKind) noexcept;

class PenPanel : public Panel {
  public:
    explicit PenPanel(const Settings& settings) : settings(settings) {}

    void Layout(int h, int dpi);
    // Lights the kind, width and colour the settings hold.
    void SyncSelection(const Settings& current);
    void PrepareToOpen(int h, int dpi) override { Layout(h, dpi); }

    // Index into PenKinds, PenWidths or PenPalette of the item the user picked.
    std::function<void(size_t)> onKindChosen;
    std::function<void(size_t)> onWidthChosen;
    std::function<void(size_t)> onColorChosen;

  protected:
    void OnButtonClicked(int id) override;

  private:
    void ApplySelection(const Settings& current);

    const Settings& settings;
};

}  // namespace tpt
