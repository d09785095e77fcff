// The App's bookkeeping driven in-process, without starting it: reports while
// the overlays are hidden, reports while shown, a page turn with no show, and
// pen panel choices.

#include <gtest/gtest.h>

#include <vector>

#include "support/AppData.h"
#include "tool/core/App.h"

namespace tpt {
namespace {

class AppBookkeeping : public testing::Test {
  protected:
    void ShowOverlays() { app.Overlays().Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96}); }
    // A read of the show being followed now.
    PositionReport Report(int position, int count) const {
        return PositionReport{position, count, session.Generation()};
    }

    App app{::GetModuleHandleW(nullptr)};
    OverlaySet& overlays = app.Overlays();
    ShowSession& session = app.Session();
};

TEST_F(AppBookkeeping, ReportsWhileHiddenChangeNothing) {
    session.OnPositionReport(Report(5, 20));
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(session.Pages().reportedPosition, 0);
    EXPECT_EQ(overlays.pageBarLeft.Page(), 0);
    EXPECT_EQ(overlays.canvas.Page(), 1);
}

TEST_F(AppBookkeeping, ReportsWhileShownMoveBarsAndInkPage) {
    ShowOverlays();
    session.OnPositionReport(Report(5, 20));
    EXPECT_EQ(session.Pages().localPage, 5);
    for (const PageBar* bar : {&overlays.pageBarLeft, &overlays.pageBarRight}) {
        EXPECT_EQ(bar->Page(), 5);
        EXPECT_EQ(bar->Count(), 20);
    }
    EXPECT_EQ(overlays.canvas.Page(), 5);
    // Automation lost: the bars fall back to the App's own page, count unknown.
    session.OnPositionReport(Report(0, 0));
    EXPECT_EQ(session.Pages().localPage, 5);
    EXPECT_EQ(overlays.pageBarLeft.Page(), 5);
    EXPECT_EQ(overlays.pageBarRight.Count(), 0);
}

TEST_F(AppBookkeeping, ReportsOfAReadBegunBeforeTheOverlaysWereHiddenAreDropped) {
    ShowOverlays();
    const PositionReport stale = Report(7, 20);
    session.HideOverlays();  // the show ended; the next one starts at its own page
    ShowOverlays();
    session.OnPositionReport(stale);
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(overlays.pageBarLeft.Page(), 0);
    EXPECT_EQ(overlays.canvas.Page(), 1);
    session.OnPositionReport(Report(2, 20));
    EXPECT_EQ(overlays.canvas.Page(), 2);
}

TEST_F(AppBookkeeping, ReportsOfAReadBegunForThePreviousShowAreDropped) {
    HWND first = ::CreateWindowExW(0, L"STATIC", L"show 1", WS_POPUP, 0, 0, 10, 10, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    HWND second = ::CreateWindowExW(0, L"STATIC", L"show 2", WS_POPUP, 0, 0, 10, 10, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(first && second);
    session.OnDetected(SlideShowWindow{first, RECT{0, 0, 1920, 1080}});
    ASSERT_TRUE(overlays.Visible());
    const PositionReport ofTheFirst = Report(9, 30);
    session.OnDetected(SlideShowWindow{second, RECT{0, 0, 1920, 1080}});
    EXPECT_EQ(session.Window(), second);
    session.OnPositionReport(ofTheFirst);  // in flight across the switch
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(overlays.canvas.Page(), 1);
    EXPECT_EQ(overlays.pageBarRight.Page(), 0);
    session.OnPositionReport(Report(3, 12));
    EXPECT_EQ(overlays.canvas.Page(), 3);
    session.HideOverlays();
    ::DestroyWindow(first);
    ::DestroyWindow(second);
}

TEST_F(AppBookkeeping, APageKeyThatDidNotReachTheShowMovesNothing) {
    // A window of this process plays the show: the key is refused before it goes out.
    HWND stand = ::CreateWindowExW(0, L"STATIC", L"show", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(stand);
    session.OnDetected(SlideShowWindow{stand, RECT{0, 0, 1920, 1080}});
    std::vector<bool> forward;
    bool delivered = false;
    session.sendPageKey = [&](HWND window, bool f, int) {
        EXPECT_EQ(window, stand);
        forward.push_back(f);
        return delivered;
    };
    session.TurnPage(+1);
    EXPECT_EQ(forward, std::vector<bool>{true});
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(session.Pages().positionHoldUntil, 0u);
    EXPECT_EQ(overlays.canvas.Page(), 1);
    EXPECT_EQ(overlays.pageBarLeft.Page(), 0);

    delivered = true;
    session.TurnPage(+1);
    EXPECT_EQ(session.Pages().localPage, 2);
    EXPECT_EQ(overlays.canvas.Page(), 2);
    EXPECT_EQ(overlays.pageBarRight.Page(), 2);
    ::DestroyWindow(stand);
}

TEST(ShowChange, AnotherFullScreenWindowOfTheFollowedProgramIsNotANewShow) {
    HWND tracked = reinterpret_cast<HWND>(0x100);
    HWND other = reinterpret_cast<HWND>(0x200);
    struct Case {
        const char* what;
        TrackedWindowFacts tracked;
        HWND found;
        DWORD foundProcess;
        bool newShow;
    } cases[] = {
        {"first show", {nullptr, 0, false}, other, 7, true},
        {"the same window", {tracked, 7, true}, tracked, 7, false},
        {"presenter view of the same program", {tracked, 7, true}, other, 7, false},
        {"a show of another program", {tracked, 7, true}, other, 8, true},
        {"the tracked window stopped showing slides", {tracked, 7, false}, other, 7, true},
        {"the tracked window is gone", {tracked, 0, false}, other, 7, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewShow(c.tracked, c.found, c.foundProcess), c.newShow) << c.what;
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
    const test::TempAppData appData;
    const std::wstring ini = appData.ConfigPath();

    const Settings before = app.CurrentSettings();
    app.OnPenWidthChosen(PenWidths.size());
    app.OnPenColorChosen(PenPalette.size());  // one past the colour table
    EXPECT_EQ(app.CurrentSettings().penColor, before.penColor);
    EXPECT_EQ(app.CurrentSettings().penRatio, before.penRatio);
    EXPECT_EQ(::GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES) << "saved anyway";

    app.OnPenColorChosen(5);  // 黄色 is saved
    EXPECT_EQ(app.CurrentSettings().penColor, 0xFFFFCC00u);
    EXPECT_EQ(appData.Ini(L"pen", L"color"), std::wstring(L"FFFFCC00"));
    app.OnPenWidthChosen(3);  // 特粗
    EXPECT_EQ(app.CurrentSettings().penRatio, 0.021f);
}

// A --keymode start while the program runs writes the file and tells the control
// window; the program takes the mode from the file, and its own saves keep it.
TEST_F(AppBookkeeping, KeyModeChangedByAnotherStartIsTakenAndKept) {
    const test::TempAppData appData;
    ASSERT_EQ(app.CurrentSettings().keyMode, KeyModeSendInput);
    ASSERT_TRUE(
        test::WriteConfigValue(appData.Folder(), L"page", L"keymode", L"1"));  // postmessage
    app.WindowProc(nullptr, WM_KEYMODE_CHANGED, 0, 0);
    EXPECT_EQ(app.CurrentSettings().keyMode, KeyModePostMessage);

    // A mode written without the message: the program's saves leave it in the file.
    ASSERT_TRUE(test::WriteConfigValue(appData.Folder(), L"page", L"keymode", L"0"));
    app.OnPenColorChosen(5);
    app.OnPenWidthChosen(3);
    EXPECT_EQ(appData.Ini(L"page", L"keymode"), std::wstring(L"0"));
    EXPECT_EQ(appData.Ini(L"pen", L"color"), std::wstring(L"FFFFCC00"));
    EXPECT_EQ(appData.Ini(L"pen", L"ratio"), std::wstring(L"0.0210"));
    EXPECT_EQ(appData.Ini(L"ui", L"theme"), std::nullopt);
}

}  // namespace
}  // namespace tpt
