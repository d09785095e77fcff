// The canvas's eraser without a window, on a real document: where its outline shows,
// and the cut of the shown page's strokes under it, again only once it has come far
// enough from the last cut or a new drag starts.

#include "tool/ink/CanvasEraser.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tpt {
namespace {

constexpr PageKey kPage = PositionPage(2);
constexpr float kToolSize = 20;  // its outline 31.2 x 20.8 px
// Two pixels to a slide unit, the slide 100 px from the left.
constexpr SlideMapping kMapping{100, 0, 2};

// A column at slide x 40 from y 0 to 200, a point every 2 units.
Stroke Column() {
    std::vector<InkPoint> p;
    for (int i = 0; i <= 100; ++i)
        p.push_back({40, 2.0f * static_cast<float>(i)});
    return Stroke(std::move(p), 0xFFFF0000, 2.0f, false, false);
}

TEST(CanvasEraser, ItsOutlineShowsWhereItIsTheToolsOrThePalmsSquare) {
    CanvasEraser eraser;
    EXPECT_EQ(eraser.Shown(kToolSize), std::nullopt) << "hidden at first";
    eraser.MoveTo({300, 200});
    const std::optional<InkRect> tool = eraser.Shown(kToolSize);
    ASSERT_TRUE(tool);
    EXPECT_FLOAT_EQ(tool->x, 300 - 15.6f);
    EXPECT_FLOAT_EQ(tool->y, 200 - 10.4f);
    EXPECT_FLOAT_EQ(tool->w, 31.2f);
    EXPECT_FLOAT_EQ(tool->h, 20.8f);

    eraser.SetSide(60);
    const std::optional<InkRect> palm = eraser.Shown(kToolSize);
    ASSERT_TRUE(palm);
    EXPECT_FLOAT_EQ(palm->x, 270);
    EXPECT_FLOAT_EQ(palm->w, 60);
    EXPECT_FLOAT_EQ(palm->h, 60);
    eraser.EndDrag();
    EXPECT_FLOAT_EQ(eraser.Shown(kToolSize)->w, 31.2f) << "the tool's outline again";

    eraser.Hide();
    EXPECT_EQ(eraser.Shown(kToolSize), std::nullopt);
    EXPECT_FALSE(eraser.Outline().visible);
}

TEST(CanvasEraser, CutsUnderItsOutlineOnceItHasComeFarEnough) {
    InkDocument ink;
    CanvasEraser eraser;
    eraser.MoveTo({180, 200});  // slide 40, 100
    eraser.StartDrag();
    EXPECT_EQ(eraser.Cut(ink, kPage, kMapping, kToolSize), std::nullopt) << "no ink there";

    ink.BeginStroke(kPage, Column());
    const std::optional<InkRect> cut = eraser.Cut(ink, kPage, kMapping, kToolSize);
    ASSERT_TRUE(cut) << "a page with no ink does not count as a cut";
    EXPECT_LE(cut->y, 100);
    EXPECT_GE(cut->y + cut->h, 100);
    EXPECT_EQ(ink.Strokes(kPage)->size(), 2u) << "the column cut in two";

    // Three pixels down: the outline reaches ink it did not cut, yet it has not come
    // far enough (a third of its half height) to cut again.
    eraser.MoveTo({180, 203});
    EXPECT_EQ(eraser.Cut(ink, kPage, kMapping, kToolSize), std::nullopt);
    eraser.StartDrag();
    EXPECT_TRUE(eraser.Cut(ink, kPage, kMapping, kToolSize)) << "a new drag cuts where it is";

    eraser.MoveTo({180, 260});  // slide y 130
    EXPECT_TRUE(eraser.Cut(ink, kPage, kMapping, kToolSize)) << "far enough";
    eraser.MoveTo({180, 290});
    EXPECT_EQ(eraser.Cut(ink, PositionPage(5), kMapping, kToolSize), std::nullopt)
        << "another page has no ink";
    ink.FinishErase();
}

}  // namespace
}  // namespace tpt
