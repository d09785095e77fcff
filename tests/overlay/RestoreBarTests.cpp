// The restore bar's layout: only the buttons that have a job, ✕ last, each
// text button as wide as its text, and the action each button stands for.

#include <gtest/gtest.h>

#include "tool/overlay/RestoreBar.h"

namespace tpt {
namespace {

TEST(RestoreBarLayout, HoldsOnlyTheButtonsThatHaveAJob) {
    constexpr int u = 60;
    struct Case {
        const char* what;
        RestoreChoices choices;
        std::vector<RestoreAction> actions;
    } cases[] = {
        {"both", {3, 7}, {RestoreAction::Restore, RestoreAction::GoBack, RestoreAction::Close}},
        {"restore only", {3, 0}, {RestoreAction::Restore, RestoreAction::Close}},
        {"go back only", {0, 7}, {RestoreAction::GoBack, RestoreAction::Close}},
        {"nothing left", {0, 0}, {RestoreAction::Close}},
    };
    for (const Case& c : cases) {
        const BarLayout layout = ComputeRestoreBarLayout(u, c.choices);
        std::vector<RestoreAction> actions;
        int right = 0;
        for (const Button& b : layout.buttons) {
            actions.push_back(RestoreActionOf(b.id));
            EXPECT_GE(b.rect.left, right) << c.what << ": buttons overlap";
            right = b.rect.right;
        }
        EXPECT_EQ(actions, c.actions) << c.what;
        EXPECT_LE(right, layout.width) << c.what;
        EXPECT_EQ(layout.height, u);
    }
    const int one = ComputeRestoreBarLayout(u, {3, 0}).buttons[0].rect.right;
    const int more = ComputeRestoreBarLayout(u, {123, 0}).buttons[0].rect.right;
    EXPECT_GT(more, one) << "a longer text, a wider button";
    EXPECT_EQ(RestoreButtonText(3), L"恢复批注（3 页）");
    EXPECT_EQ(GoBackButtonText(7), L"回到第 7 页");
}

}  // namespace
}  // namespace tpt
