/*
 * Checks the settings window's geometry without opening or drawing a window: which item lies under
 * a point, and which rectangle has to be redrawn for an item. The cases are tables walked by a
 * loop, with the point or item added to the message so that a failing row can be told apart. Both
 * lookups use the same client coordinates, so moving a control means changing its hit rows and its
 * invalidation rows together.
 */
#include <gtest/gtest.h>

#include "tool/settings/SettingsLayout.h"

namespace tpt {
namespace {

struct HitCase {
    int x, y;
    SettingsItem expected;
};

// Edges are probed in pairs, the last pixel inside and the first one outside. Preset i starts at x
// 34 + 50 * i and is 40 wide, so preset 7 covers 384 to 423 and the custom colour tile follows at
// 434.
TEST(SettingsLayout, HitTestFindsEveryItemAndItsEdges) {
    const HitCase cases[] = {
        // The close cross, right and bottom edges exclusive.
        {492, 4, ItemClose},
        {535, 45, ItemClose},
        {536, 20, ItemNone},
        {510, 46, ItemNone},
        {491, 20, ItemNone},
        {510, 3, ItemNone},
        // 保存 and 关闭.
        {410, 354, ItemSave},
        {505, 391, ItemSave},
        {506, 370, ItemNone},
        {450, 392, ItemNone},
        {302, 354, ItemCancel},
        {397, 391, ItemCancel},
        {398, 370, ItemNone},
        {400, 370, ItemNone},
        // The board's chips: colours from x 92, patterns from 290, 54 wide, 58 apart.
        {92, 311, ItemBoardColor + 0},
        {145, 336, ItemBoardColor + 0},
        {146, 320, ItemNone},
        {150, 320, ItemBoardColor + 1},
        {208, 320, ItemBoardColor + 2},
        {290, 311, ItemBoardPattern + 0},
        {406, 336, ItemBoardPattern + 2},
        {460, 320, ItemNone},
        {300, 310, ItemNone},
        {300, 337, ItemNone},
        // The whole autostart row, not only the box.
        {16, 222, ItemAutostart},
        {523, 291, ItemAutostart},
        {300, 250, ItemAutostart},
        {15, 250, ItemNone},
        {300, 292, ItemNone},
        {300, 221, ItemNone},
        // Tiles: drawn 102..142, clickable down to 162 (the name below).
        {34, 102, ItemPreset + 0},
        {73, 141, ItemPreset + 0},
        {54, 150, ItemPreset + 0},
        {54, 161, ItemPreset + 0},
        {54, 162, ItemNone},
        {54, 101, ItemNone},
        {74, 120, ItemNone},  // the gap between two tiles
        {84, 142, ItemPreset + 1},
        {134, 155, ItemPreset + 2},
        {384, 102, ItemPreset + 7},
        {423, 161, ItemPreset + 7},
        // The tile after the presets is the custom colour.
        {434, 102, ItemCustomColor},
        {473, 161, ItemCustomColor},
        {474, 120, ItemNone},
        // Empty spots: title band, card margins, between the cards and the buttons.
        {250, 25, ItemNone},
        {5, 300, ItemNone},
        {240, 372, ItemNone},
        {530, 200, ItemNone},
        {34, 80, ItemNone}};
    for (const HitCase& c : cases) {
        EXPECT_EQ(HitTestItem(c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
    }
}

struct InvalidationCase {
    SettingsItem item;
    RECT expected;
};

// The margin is 6 pixels on each side. The cross is hit from 492,4 up to but excluding 536,46,
// which grows to 486,-2,542,52; the negative top is expected, not clipped to 0.
TEST(SettingsLayout, InvalidationCoversTheDrawnShapeWithAMargin) {
    const InvalidationCase cases[] = {
        {ItemClose, {486, -2, 542, 52}},
        {ItemSave, {404, 348, 512, 398}},
        {ItemCancel, {296, 348, 404, 398}},
        {ItemAutostart, {10, 216, 530, 298}},
        // Tiles: the 40 x 40 square only, not the name below it.
        {ItemPreset + 0, {28, 96, 80, 148}},
        {ItemPreset + 7, {378, 96, 430, 148}},
        {ItemCustomColor, {428, 96, 480, 148}},
    };
    for (const InvalidationCase& c : cases) {
        RECT rect{};
        // Ends the test on failure, since the rectangle compared below would not have been filled.
        ASSERT_TRUE(ItemInvalidationRect(c.item, rect)) << c.item;
        EXPECT_EQ(rect.left, c.expected.left) << c.item;
        EXPECT_EQ(rect.top, c.expected.top) << c.item;
        EXPECT_EQ(rect.right, c.expected.right) << c.item;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.item;
    }
    // Numbers that name no item must be refused. The three sums lie one past the last preset,
    // board colour and board pattern, which catches a range check that is off by one.
    for (SettingsItem none :
         {ItemNone, 6, 99, ItemPreset + kThemePresetCount, -1, ItemBoardColor + kBoardChoiceCount,
          ItemBoardPattern + kBoardChoiceCount}) {
        RECT rect{1, 2, 3, 4};
        EXPECT_FALSE(ItemInvalidationRect(none, rect)) << none;
    }
}

// The row spans 16 to 180 across and 350 to 396 down, right and bottom exclusive; the same 6 pixel
// margin gives 10,344,186,402.
TEST(SettingsLayout, ThePalmEraserSwitchIsTheRowLeftOfTheButtons) {
    const HitCase cases[] = {
        {16, 350, ItemPalmEraser}, {179, 395, ItemPalmEraser}, {44, 373, ItemPalmEraser},
        {15, 373, ItemNone},       {180, 373, ItemNone},       {100, 349, ItemNone},
        {100, 396, ItemNone},      {302, 373, ItemCancel},
    };
    for (const HitCase& c : cases)
        EXPECT_EQ(HitTestItem(c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
    RECT rect{};
    ASSERT_TRUE(ItemInvalidationRect(ItemPalmEraser, rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 344);
    EXPECT_EQ(rect.right, 186);
    EXPECT_EQ(rect.bottom, 402);
}

}  // namespace
}  // namespace tpt
