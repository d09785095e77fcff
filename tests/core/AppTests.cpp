// The App's bookkeeping driven in-process, without starting it: reports while
// the overlays are hidden, reports while shown, and a page turn with no show.

#include <gtest/gtest.h>

#include "support/AppData.h"
#include "tool/core/App.h"

namespace tpt {
namespace {

class AppBookkeeping : public testing::Test {
  protected:
    App app{::GetModuleHandleW(nullptr)};
};

TEST_F(AppBookkeeping, ReportsWhileHiddenChangeNothing) {
    app.OnPositionReport(5, 20);
    EXPECT_EQ(app.pages.localPage, 1);
    EXPECT_EQ(app.pages.reportedPosition, 0);
    EXPECT_EQ(app.pageBarLeft.page, 0);
    EXPECT_EQ(app.canvas.Page(), 1);
}

TEST_F(AppBookkeeping, ReportsWhileShownMoveBarsAndInkPage) {
    app.overlaysVisible = true;
    app.OnPositionReport(5, 20);
    EXPECT_EQ(app.pages.localPage, 5);
    for (const PageBar* bar : {&app.pageBarLeft, &app.pageBarRight}) {
        EXPECT_EQ(bar->page, 5);
        EXPECT_EQ(bar->count, 20);
    }
    EXPECT_EQ(app.canvas.Page(), 5);
    // Automation lost: the bars fall back to the App's own page, count unknown.
    app.OnPositionReport(0, 0);
    EXPECT_EQ(app.pages.localPage, 5);
    EXPECT_EQ(app.pageBarLeft.page, 5);
    EXPECT_EQ(app.pageBarRight.count, 0);
}

TEST_F(AppBookkeeping, PageTurnWithoutAShowSendsNothingAndChangesNothing) {
    app.overlaysVisible = true;
    app.TurnPage(+1);
    EXPECT_EQ(app.showWindow, nullptr);
    EXPECT_EQ(app.pages.localPage, 1);
    EXPECT_EQ(app.pages.positionHoldUntil, 0u);
    EXPECT_EQ(app.canvas.Page(), 1);
}

TEST_F(AppBookkeeping, PenPanelItemsOutsideTheTablesAreIgnoredWithoutSaving) {
    const test::TempAppData appData;
    const std::wstring ini = appData.ConfigPath();

    const Settings before = app.settings;
    app.OnPenPanelItem(7);
    app.OnPenPanelItem(12 + 9);  // one past the colour table
    EXPECT_EQ(app.settings.penColor, before.penColor);
    EXPECT_EQ(app.settings.penRatio, before.penRatio);
    EXPECT_EQ(::GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES) << "saved anyway";

    app.OnPenPanelItem(12 + 5);  // 黄色 is saved
    EXPECT_EQ(app.settings.penColor, 0xFFFFCC00u);
    EXPECT_EQ(appData.Ini(L"pen", L"color"), std::wstring(L"FFFFCC00"));
}

}  // namespace
}  // namespace tpt
