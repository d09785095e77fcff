// The App's bookkeeping driven in-process, without starting it: reports while
// the overlays are hidden, reports while shown, a page turn with no show, and
// pen panel choices.

#include <gtest/gtest.h>

#include "common/Paint.h"
#include "tool/core/App.h"

namespace tpt {
namespace {

class AppBookkeeping : public testing::Test {
  protected:
    void ShowOverlays() { app.Overlays().Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96}); }

    GdiplusSession gdiplus;
    App app{::GetModuleHandleW(nullptr)};
    OverlaySet& overlays = app.Overlays();
    ShowSession& session = app.Session();
};

TEST_F(AppBookkeeping, ReportsWhileHiddenChangeNothing) {
    session.OnPositionReport(5, 20);
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(session.Pages().reportedPosition, 0);
    EXPECT_EQ(overlays.pageBarLeft.Page(), 0);
    EXPECT_EQ(overlays.canvas.Page(), 1);
}

TEST_F(AppBookkeeping, ReportsWhileShownMoveBarsAndInkPage) {
    ShowOverlays();
    session.OnPositionReport(5, 20);
    EXPECT_EQ(session.Pages().localPage, 5);
    for (const PageBar* bar : {&overlays.pageBarLeft, &overlays.pageBarRight}) {
        EXPECT_EQ(bar->Page(), 5);
        EXPECT_EQ(bar->Count(), 20);
    }
    EXPECT_EQ(overlays.canvas.Page(), 5);
    // Automation lost: the bars fall back to the App's own page, count unknown.
    session.OnPositionReport(0, 0);
    EXPECT_EQ(session.Pages().localPage, 5);
    EXPECT_EQ(overlays.pageBarLeft.Page(), 5);
    EXPECT_EQ(overlays.pageBarRight.Count(), 0);
}

TEST_F(AppBookkeeping, PageTurnWithoutAShowSendsNothingAndChangesNothing) {
    ShowOverlays();
    session.TurnPage(+1);
    EXPECT_EQ(session.Window(), nullptr);
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(session.Pages().positionHoldUntil, 0u);
    EXPECT_EQ(overlays.canvas.Page(), 1);
}

TEST_F(AppBookkeeping, ToolbarCommandsChooseToolsAndEndShowHides) {
    ShowOverlays();
    app.OnToolbarCommand(ToolbarCommand::Pen);
    EXPECT_EQ(overlays.Tool(), InkMode::Pen);
    EXPECT_EQ(overlays.toolbar.SelectedTool(), ToolbarCommand::Pen);
    app.OnToolbarCommand(ToolbarCommand::Eraser);
    EXPECT_EQ(overlays.canvas.Mode(), InkMode::Eraser);
    app.OnToolbarCommand(ToolbarCommand::Pointer);
    EXPECT_EQ(overlays.Tool(), InkMode::None);
    EXPECT_EQ(overlays.toolbar.SelectedTool(), ToolbarCommand::Pointer);
    app.OnToolbarCommand(ToolbarCommand::EndShow);
    EXPECT_FALSE(overlays.Visible());
}

TEST_F(AppBookkeeping, PenPanelChoicesOutsideTheTablesAreIgnoredWithoutSaving) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring appData = std::wstring(temp) + L"tpt-app-bookkeeping";
    ::CreateDirectoryW(appData.c_str(), nullptr);
    const std::wstring ini = appData + L"\\TamberPptTool\\config.ini";
    ::DeleteFileW(ini.c_str());
    ::SetEnvironmentVariableW(L"APPDATA", appData.c_str());

    const Settings before = app.CurrentSettings();
    app.OnPenWidthChosen(PenWidths.size());
    app.OnPenColorChosen(PenPalette.size());  // one past the colour table
    EXPECT_EQ(app.CurrentSettings().penColor, before.penColor);
    EXPECT_EQ(app.CurrentSettings().penRatio, before.penRatio);
    EXPECT_EQ(::GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES) << "saved anyway";

    app.OnPenColorChosen(5);  // 黄色 is saved
    EXPECT_EQ(app.CurrentSettings().penColor, 0xFFFFCC00u);
    EXPECT_NE(::GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES);
    app.OnPenWidthChosen(3);  // 特粗
    EXPECT_EQ(app.CurrentSettings().penRatio, 0.021f);
    ::DeleteFileW(ini.c_str());
    ::SetEnvironmentVariableW(L"APPDATA", nullptr);
}

}  // namespace
}  // namespace tpt
