// The App's bookkeeping driven in-process, without starting it: reports while
// the overlays are hidden, reports while shown, a page turn with no show, and
// pen panel choices.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/ProgramNames.h"
#include "common/Log.h"
#include "support/AppData.h"
#include "support/FakeShow.h"
#include "support/PagePrompt.h"
#include "support/PicturesFolder.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/annotations/AnnotationNames.h"
#include "tool/core/App.h"
#include "tool/core/OverlayPlacement.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;

class AppBookkeeping : public testing::Test {
  protected:
    void ShowOverlays() { app.Overlays().Show(OverlayTarget{RECT{0, 0, 1920, 1080}, 96}); }
    // A read of the show being followed, begun now.
    PositionReport Report(int position, int count) const {
        PositionReport report;
        report.position = position;
        report.count = count;
        report.generation = session.Generation();
        report.readBegan = ::GetTickCount64() + 1;  // after any page key sent so far
        return report;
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

// Ink drawn before the first read, or on a page the tool turned to before a
// read came, belongs to the slide the read names for that position; the deck's
// IDs key every position from then on, and the slides' aspect places the ink.
TEST_F(AppBookkeeping, InkOfAPositionGoesToTheSlideTheReadNames) {
    ShowOverlays();
    ASSERT_EQ(overlays.canvas.ShownPage(), PositionPage(1));
    app.Ink().BeginStroke(PositionPage(1), Stroke({{10, 10}, {40, 40}}, 0xFFFF0000, 4, true, true));
    PositionReport first = Report(1, 3);
    first.slideId = 300;
    first.deckRead = true;
    first.slideIds = {300, 301, 302};
    first.aspect = 4.0f / 3;
    first.showIsDeck = true;  // merged with the range's read: the whole deck
    session.OnPositionReport(first);
    EXPECT_EQ(overlays.canvas.ShownPage(), SlidePage(300));
    ASSERT_NE(app.Ink().Strokes(SlidePage(300)), nullptr);
    EXPECT_EQ(app.Ink().Strokes(SlidePage(300))->size(), 1u);
    EXPECT_EQ(app.Ink().Strokes(PositionPage(1)), nullptr);
    EXPECT_TRUE(overlays.canvas.CanUndo()) << "its history went with it";
    EXPECT_FLOAT_EQ(overlays.canvas.Mapping().left, 240) << "a 4:3 slide on a 16:9 screen";
    EXPECT_EQ(session.Slides().KeyFor(3), SlidePage(302));
    EXPECT_EQ(session.Presentation().slideIds.size(), 3u);

    // A later read without the shown slide's ID: the deck names the position.
    PositionReport later = Report(2, 3);
    later.slideId = 0;
    session.OnPositionReport(later);
    EXPECT_EQ(overlays.canvas.ShownPage(), SlidePage(301)) << "the deck's ID for the position";
    session.HideOverlays();
}

// A custom show (or a range, or hidden slides) counts its positions within the
// show: the deck's i-th slide is not its position i. Until a read names the
// slide, a position the tool turned to keeps a page of its own; the read then
// takes that ink to its slide. In a show of the whole deck, told a read after
// the deck, the deck names every position, ink drawn before included.
TEST_F(AppBookkeeping, ACustomShowsPositionsAreNotTheDecks) {
    HWND stand = ::CreateWindowExW(0, L"STATIC", L"show", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(stand);
    session.OnDetected(SlideShowWindow{stand, RECT{0, 0, 1920, 1080}});
    ASSERT_TRUE(overlays.Visible());
    session.sendPageKey = [](HWND, bool, int) { return true; };
    PositionReport first = Report(1, 4);
    first.slideId = 258;
    first.deckRead = true;
    first.slideIds = {256, 257, 258, 259};
    first.aspect = 16.0f / 9;
    session.OnPositionReport(first);
    EXPECT_FALSE(session.Presentation().deckRead) << "where the slides are is not known yet";
    PositionReport range = Report(1, 2);
    range.slideId = 258;
    range.showIsDeck = false;
    session.OnPositionReport(range);
    EXPECT_TRUE(session.Presentation().deckRead);
    EXPECT_EQ(overlays.canvas.ShownPage(), SlidePage(258));
    // The tool's own turn, before the next read.
    session.TurnPage(+1);
    EXPECT_EQ(overlays.canvas.ShownPage(), PositionPage(2)) << "not the deck's second slide";
    app.Ink().BeginStroke(PositionPage(2), Stroke({{10, 10}, {40, 40}}, 0xFFFF0000, 4, true, true));
    PositionReport second = Report(2, 2);
    second.slideId = 256;
    session.OnPositionReport(second);
    EXPECT_EQ(overlays.canvas.ShownPage(), SlidePage(256));
    ASSERT_NE(app.Ink().Strokes(SlidePage(256)), nullptr);
    EXPECT_EQ(app.Ink().Strokes(SlidePage(256))->size(), 1u);
    EXPECT_EQ(session.Slides().PositionOf(SlidePage(257)), 0) << "not in what was read of the show";
    session.HideOverlays();
    ::DestroyWindow(stand);
}

TEST_F(AppBookkeeping, InAShowOfTheWholeDeckTheDeckNamesThePositionsInkedBefore) {
    ShowOverlays();
    PositionReport first = Report(1, 3);
    first.deckRead = true;
    first.slideIds = {300, 301, 302};
    session.OnPositionReport(first);
    EXPECT_EQ(overlays.canvas.ShownPage(), PositionPage(1));
    app.Ink().BeginStroke(PositionPage(3), Stroke({{10, 10}, {40, 40}}, 0xFFFF0000, 4, true, true));
    PositionReport range = Report(1, 3);
    range.showIsDeck = true;
    session.OnPositionReport(range);
    EXPECT_EQ(overlays.canvas.ShownPage(), SlidePage(300));
    EXPECT_EQ(app.Ink().Strokes(PositionPage(3)), nullptr);
    ASSERT_NE(app.Ink().Strokes(SlidePage(302)), nullptr) << "the position's ink went to its slide";
    session.HideOverlays();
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
    ::DestroyWindow(first);  // the first show ended
    session.OnDetected(SlideShowWindow{second, RECT{0, 0, 1920, 1080}});
    EXPECT_EQ(session.Window(), second);
    session.OnPositionReport(ofTheFirst);  // in flight across the switch
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(overlays.canvas.Page(), 1);
    EXPECT_EQ(overlays.pageBarRight.Page(), 0);
    session.OnPositionReport(Report(3, 12));
    EXPECT_EQ(overlays.canvas.Page(), 3);
    session.HideOverlays();
    ::DestroyWindow(second);
}

// A show run as administrator takes none of the tool's keys (Windows drops
// them and says nothing): the tool finds that out once per show, counts no
// page, and its page bars say the pages cannot be turned from here; the log
// says why. Wine reads every process as elevated: the rule is put in here.
TEST_F(AppBookkeeping, AShowThatOutranksTheToolIsNotTurnedFromHere) {
    test::TempFolder folder(L"tpt-outranked-log");
    const std::wstring logFile = folder.Child(L"log.txt");
    Log::OpenAt(logFile, 512 * 1024);
    HWND stand = ::CreateWindowExW(0, L"STATIC", L"show", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(stand);
    std::vector<DWORD> asked;
    session.showOutranksTool = [&](DWORD process) {
        asked.push_back(process);
        return true;
    };
    int told = 0;
    session.onShowOutranksTool = [&] { ++told; };
    int keys = 0;
    session.sendPageKey = [&](HWND, bool, int) {
        ++keys;
        return true;
    };
    for (int tick = 0; tick < 3; ++tick)
        session.OnDetected(SlideShowWindow{stand, RECT{0, 0, 1920, 1080}});
    EXPECT_EQ(asked, std::vector<DWORD>{::GetCurrentProcessId()}) << "asked once per show";
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(session.ShowIsOutOfReach());
    session.TurnPage(+1);
    session.OnPageCommand(PageBarCommand::Next);
    EXPECT_EQ(keys, 0) << "keys sent that Windows drops";
    EXPECT_EQ(session.Pages().localPage, 1) << "a page counted that never turned";
    EXPECT_EQ(overlays.canvas.Page(), 1);
    for (const PageBar* bar : {&overlays.pageBarLeft, &overlays.pageBarRight}) {
        EXPECT_TRUE(bar->Blocked());
        EXPECT_EQ(bar->PageLabelText(), L"无法翻页");
    }

    // The show ends; the next one is of the tool's own rights.
    ::DestroyWindow(stand);
    session.OnDetected(std::nullopt);
    EXPECT_FALSE(overlays.pageBarLeft.Blocked());
    stand = ::CreateWindowExW(0, L"STATIC", L"show 2", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
    session.showOutranksTool = [](DWORD) { return false; };
    session.OnDetected(SlideShowWindow{stand, RECT{0, 0, 1920, 1080}});
    EXPECT_FALSE(session.ShowIsOutOfReach());
    session.TurnPage(+1);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(session.Pages().localPage, 2);
    EXPECT_EQ(told, 1);
    Log::OpenAt(L"", 0);
    size_t lines = 0;
    for (const std::string& line : test::ReadFileLines(logFile))
        lines += line.find("higher integrity level than the tool") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    ::DestroyWindow(stand);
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

TEST_F(AppBookkeeping, OnlyTheReportInTheMailboxReachesThePages) {
    ShowOverlays();
    // Another program posts the message with made-up parameters.
    const WPARAM forged = (static_cast<WPARAM>(session.Generation()) << 32) | 9;
    app.WindowProc(nullptr, WM_POSITION_REPORT, forged, 30);
    EXPECT_EQ(session.Pages().localPage, 1);
    EXPECT_EQ(overlays.pageBarLeft.Page(), 0);
    EXPECT_EQ(overlays.canvas.Page(), 1);

    app.Reports().Put(Report(4, 12));
    app.WindowProc(nullptr, WM_POSITION_REPORT, 0, 0);
    EXPECT_EQ(overlays.canvas.Page(), 4);
    EXPECT_EQ(overlays.pageBarRight.Count(), 12);
    // Taken once: a repeated message moves nothing again.
    session.OnPositionReport(Report(6, 12));
    app.WindowProc(nullptr, WM_POSITION_REPORT, 0, 0);
    EXPECT_EQ(overlays.canvas.Page(), 6);
}

// A borderless window of this process over the primary monitor plays the
// show; the session's clock is the test's.
// An update found before the first detection tick has run (the tool started
// during a show, a quick site): the show on screen holds the updater back all
// the same. Where it went is read from the log: held back, or an attempt to
// start it (there is no Update.exe beside the test).
TEST_F(AppBookkeeping, AnUpdateFoundBeforeTheFirstTickWaitsForTheShowOnScreen) {
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    ASSERT_TRUE(test::WaitUntil([] { return FindSlideShowWindow().has_value(); }, 10s));
    test::TempFolder folder(L"tpt-gate-log");
    const std::wstring logFile = folder.Child(L"log.txt");
    Log::OpenAt(logFile, 512 * 1024);
    ASSERT_EQ(session.Window(), nullptr) << "no tick has run";
    app.OnUpdateReady();
    Log::OpenAt(L"", 0);
    const std::vector<std::string> lines = test::ReadFileLines(logFile);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("updater held back until the slide show ends"), std::string::npos)
        << lines[0];
    EXPECT_TRUE(show->End());
}

class ShowAway : public AppBookkeeping {
  protected:
    void SetUp() override {
        const RECT m = PrimaryTarget(EnumMonitors()).rect;
        show = ::CreateWindowExW(0, L"STATIC", L"show", WS_POPUP | WS_VISIBLE, m.left, m.top,
                                 m.right - m.left, m.bottom - m.top, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(show);
        session.clock = [this] { return now; };
        Tick();
        ASSERT_EQ(session.Window(), show);
        ASSERT_TRUE(overlays.Visible());
        overlays.SetTool(InkMode::Pen);
        session.OnPositionReport(Report(3, 12));
        ASSERT_EQ(overlays.canvas.Page(), 3);
    }
    void TearDown() override {
        session.HideOverlays();
        if (show)
            ::DestroyWindow(show);
    }
    // A detection tick that finds the window when it shows slides.
    void Tick() {
        RECT r{};
        ::GetWindowRect(show, &r);
        std::optional<SlideShowWindow> found;
        if (::IsWindow(show) && ::IsWindowVisible(show))
            found = SlideShowWindow{show, r};
        session.OnDetected(found);
    }
    void ExpectTheShowAsItWas() {
        EXPECT_EQ(session.Window(), show);
        EXPECT_EQ(overlays.Tool(), InkMode::Pen);
        EXPECT_EQ(session.Pages().localPage, 3);
        EXPECT_EQ(overlays.canvas.Page(), 3);
        EXPECT_EQ(overlays.pageBarLeft.Page(), 3);
    }

    HWND show = nullptr;
    uint64_t now = 100000;
};

// A show that started at slide 3 and answers slowly: the pen draws before the
// first read, on the page the canvas began with. The read names slide 3: the
// ink goes there, the stroke under way with it, instead of staying on page 1
// (where it showed on no slide, and the stroke was cut off as the page changed).
TEST_F(AppBookkeeping, InkDrawnBeforeTheFirstReadGoesToTheSlideItNames) {
    const RECT m = PrimaryTarget(EnumMonitors()).rect;
    HWND show = ::CreateWindowExW(0, L"STATIC", L"show", WS_POPUP | WS_VISIBLE, m.left, m.top,
                                  m.right - m.left, m.bottom - m.top, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(show);
    session.OnDetected(SlideShowWindow{show, m});
    ASSERT_TRUE(overlays.Visible());
    overlays.SetTool(InkMode::Pen);
    ASSERT_EQ(overlays.canvas.ShownPage(), PositionPage(1));
    // The pointer is down: its stroke is under way on the canvas's page.
    const uint64_t drawing = app.Ink().BeginStroke(
        PositionPage(1), Stroke({{10, 10}, {40, 40}}, 0xFFFF0000, 4, true, true));
    PositionReport first = Report(3, 3);
    first.slideId = 302;
    first.deckRead = true;
    first.slideIds = {300, 301, 302};
    session.OnPositionReport(first);
    EXPECT_EQ(overlays.canvas.ShownPage(), SlidePage(302));
    EXPECT_EQ(app.Ink().Strokes(PositionPage(1)), nullptr) << "nothing left behind on page 1";
    EXPECT_EQ(app.Ink().Strokes(SlidePage(300)), nullptr);
    const StrokeList* onSlide = app.Ink().Strokes(SlidePage(302));
    ASSERT_NE(onSlide, nullptr);
    EXPECT_EQ(onSlide->size(), 1u);
    EXPECT_NE(app.Ink().DrawnStroke(SlidePage(302), drawing), nullptr)
        << "the stroke under way goes on on the slide";
    EXPECT_TRUE(overlays.canvas.CanUndo());
    session.HideOverlays();
    ::DestroyWindow(show);
}

TEST_F(ShowAway, AWindowBackWithinTwoSecondsIsTheSameShow) {
    ::ShowWindow(show, SW_HIDE);
    Tick();
    EXPECT_FALSE(overlays.Visible()) << "the overlays stayed over a hidden show";
    EXPECT_EQ(session.ShowingWindow(), nullptr) << "slides would be taken of a hidden window";
    now += 1990;
    Tick();
    ExpectTheShowAsItWas();
    ::ShowWindow(show, SW_SHOWNOACTIVATE);
    now += 300;
    Tick();
    EXPECT_TRUE(overlays.Visible());
    EXPECT_EQ(session.ShowingWindow(), show);
    ExpectTheShowAsItWas();
    // The time away starts again with the next absence.
    ::ShowWindow(show, SW_HIDE);
    Tick();
    now += 1990;
    Tick();
    EXPECT_EQ(session.Window(), show);
}

TEST_F(ShowAway, TwoSecondsAwayEndTheShowAndItContinuesWhenBackWithinAMinute) {
    const PageKey shown = overlays.canvas.ShownPage();
    app.Ink().BeginStroke(shown, Stroke({{10, 10}, {40, 40}}, 0xFFFF0000, 4, true, true));
    ::ShowWindow(show, SW_HIDE);
    Tick();
    now += 2000;
    Tick();
    EXPECT_EQ(session.Window(), nullptr) << "away for 2 s is the end of the show";
    EXPECT_FALSE(overlays.Visible());
    now += 1000;
    ::ShowWindow(show, SW_SHOWNOACTIVATE);
    Tick();
    ExpectTheShowAsItWas();
    EXPECT_TRUE(overlays.Visible());
    ASSERT_NE(app.Ink().Strokes(shown), nullptr);
    EXPECT_EQ(app.Ink().Strokes(shown)->size(), 1u) << "back within a minute: the ink is there";
    EXPECT_TRUE(overlays.canvas.CanUndo()) << "and its history";

    ::ShowWindow(show, SW_HIDE);
    Tick();
    now += 2000;
    Tick();
    now += kShowReturnLimitMs + 1;
    ::ShowWindow(show, SW_SHOWNOACTIVATE);
    Tick();
    EXPECT_EQ(session.Window(), show);
    EXPECT_EQ(overlays.Tool(), InkMode::None) << "a minute away: taken up as a new show";
    EXPECT_EQ(overlays.canvas.Page(), 1);
    EXPECT_TRUE(app.Ink().InkedPages().empty());

    ::DestroyWindow(show);
    show = nullptr;
    session.OnDetected(std::nullopt);
    EXPECT_EQ(session.Window(), nullptr) << "a destroyed window is not waited for";
}

// A read that names another window of the followed program as the show: a
// top-level window showing slides is followed, a window inside one is not.
// Steps run one per timer tick inside the prompt's own loop.
std::vector<std::function<void()>>* g_promptSteps = nullptr;
size_t g_promptStep = 0;

void CALLBACK PromptStep(HWND, UINT, UINT_PTR, DWORD) noexcept {
    if (g_promptSteps && g_promptStep < g_promptSteps->size()) {
        (*g_promptSteps)[g_promptStep++]();
        return;
    }
    // Every step done: a prompt still open is closed, so that the test ends.
    if (HWND left = ::FindWindowW(test::kPagePromptClass, nullptr))
        ::PostMessageW(left, WM_CLOSE, 0, 0);
}

// The prompt opened for one show: a second click opens no second one, and
// when that show ends and another is taken up, the prompt goes and the number
// typed into it reaches neither.
TEST_F(ShowAway, ThePagePromptBelongsToTheShowItWasOpenedFor) {
    HWND second = nullptr;
    bool nestedReturned = false;
    std::vector<std::function<void()>> steps = {
        [&] {
            const test::PagePromptControls c =
                test::PagePromptControlsOf(::FindWindowW(test::kPagePromptClass, nullptr));
            ASSERT_TRUE(c.edit);
            ::SetWindowTextW(c.edit, L"7");
        },
        [&] {
            // The other page bar's label, clicked while the prompt is open.
            session.OnPageCommand(PageBarCommand::Label);
            nestedReturned = true;
        },
        [&] {
            ::DestroyWindow(show);
            Tick();
            const RECT m = PrimaryTarget(EnumMonitors()).rect;
            second = ::CreateWindowExW(0, L"STATIC", L"show 2", WS_POPUP | WS_VISIBLE, m.left,
                                       m.top, m.right - m.left, m.bottom - m.top, nullptr, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
            show = second;
            Tick();
        },
        [&] {
            // Still open (it should not be): confirmed, as the presenter would.
            const test::PagePromptControls c =
                test::PagePromptControlsOf(::FindWindowW(test::kPagePromptClass, nullptr));
            if (c.ok)
                ::PostMessageW(c.ok, BM_CLICK, 0, 0);
        },
    };
    g_promptSteps = &steps;
    g_promptStep = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 80, PromptStep);
    session.OnPageCommand(PageBarCommand::Label);
    ::KillTimer(nullptr, timer);
    g_promptSteps = nullptr;

    EXPECT_TRUE(nestedReturned) << "the second click ran a prompt of its own";
    EXPECT_EQ(::FindWindowW(test::kPagePromptClass, nullptr), nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(session.Window(), second);
    EXPECT_EQ(session.Pages().localPage, 1) << "the new show took the typed page";
    EXPECT_NE(overlays.pageBarLeft.Page(), 7);
    EXPECT_EQ(overlays.canvas.Page(), 1);
}

TEST_F(ShowAway, TheOverlaysFollowOnlyATopLevelWindowTheReadNames) {
    RECT client{};
    ::GetClientRect(show, &client);
    HWND inside =
        ::CreateWindowExW(0, L"STATIC", L"inside", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                          client.bottom, show, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(inside);
    PositionReport naming = Report(4, 12);
    naming.window = inside;
    session.OnPositionReport(naming);
    EXPECT_EQ(session.Window(), show) << "followed a window inside the show";

    const RECT m = PrimaryTarget(EnumMonitors()).rect;
    HWND audience = ::CreateWindowExW(0, L"STATIC", L"audience", WS_POPUP | WS_VISIBLE, m.left,
                                      m.top, m.right - m.left, m.bottom - m.top, nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(audience);
    naming = Report(5, 12);
    naming.window = audience;
    session.OnPositionReport(naming);
    EXPECT_EQ(session.Window(), audience);
    EXPECT_EQ(overlays.canvas.Page(), 5);
    session.HideOverlays();
    ::DestroyWindow(audience);
}

TEST_F(ShowAway, TheLogTellsEachEventOnceNotEachTickOrRead) {
    test::TempFolder folder(L"tpt-show-log");
    const std::wstring logFile = folder.Child(L"log.txt");
    Log::OpenAt(logFile, 512 * 1024);
    PositionReport failing = Report(0, 0);
    failing.failure = {AutomationStep::Position, DISP_E_TYPEMISMATCH};
    for (int read = 0; read < 3; ++read)
        session.OnPositionReport(failing);
    session.OnPositionReport(Report(4, 12));
    session.OnPositionReport(Report(5, 12));
    ::ShowWindow(show, SW_HIDE);
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
        now += 300;
    }
    ::ShowWindow(show, SW_SHOWNOACTIVATE);
    Tick();
    Tick();
    ::DestroyWindow(show);
    show = nullptr;
    session.OnDetected(std::nullopt);
    Log::OpenAt(L"", 0);

    std::vector<std::string> events;
    for (std::string line : test::ReadFileLines(logFile)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        events.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));  // no time
    }
    const std::vector<std::string> expected = {
        "automation: CurrentShowPosition: 0x80020005",
        "page number: counted by the tool, automation gives none",
        "page number: from automation",
        "show window away (hidden, moved or resized): the overlays wait",
        "show window back after 900 ms",
        "show ended: its window is gone",
    };
    EXPECT_EQ(events, expected);
}

// The show's window away during its first read (the presenter view rearranged
// at the start): what the read tells of the deck is learnt all the same, since
// the poller reads it once a show; the page waits for the window's return.
TEST_F(ShowAway, TheDeckReadWhileTheWindowIsAwayIsLearnt) {
    std::vector<PresentationFacts> told;
    session.onPresentation = [&](const PresentationFacts& facts) { told.push_back(facts); };
    ::ShowWindow(show, SW_HIDE);
    Tick();
    ASSERT_FALSE(overlays.Visible());
    PositionReport first = Report(5, 3);
    first.deckRead = true;
    first.slideIds = {300, 301, 302};
    first.aspect = 4.0f / 3;
    first.showIsDeck = true;
    // The move the restore bar asked for could not be made through the automation.
    first.moveAsked = 4;
    std::vector<int> typed;
    session.sendSlideNumber = [&](HWND, int number, int) {
        typed.push_back(number);
        return true;
    };
    session.OnPositionReport(first);
    EXPECT_EQ(typed, std::vector<int>{4}) << "the number is typed into the show";
    EXPECT_TRUE(session.Presentation().deckRead);
    EXPECT_FLOAT_EQ(session.Presentation().aspect, 4.0f / 3);
    EXPECT_EQ(session.Presentation().slideIds.size(), 3u);
    ASSERT_FALSE(told.empty()) << "the kept ink is asked for";
    EXPECT_TRUE(told.back().deckRead);
    const InkRect slide = SlideRectInWindow(4.0f / 3, static_cast<float>(overlays.canvas.Width()),
                                            static_cast<float>(overlays.canvas.Height()));
    EXPECT_FLOAT_EQ(overlays.canvas.Mapping().left, slide.x) << "the slide's place is known";
    EXPECT_EQ(session.Slides().KeyFor(2), SlidePage(301));
    EXPECT_EQ(session.Pages().localPage, 3) << "the page waits for the window";
    ::ShowWindow(show, SW_SHOWNOACTIVATE);
    now += 300;
    Tick();
    EXPECT_TRUE(overlays.Visible());
    EXPECT_TRUE(session.Presentation().deckRead);
}

TEST_F(ShowAway, AReportOfAReadBegunBeforeThePageKeyMovesNothing) {
    session.sendPageKey = [](HWND, bool, int) { return true; };
    PositionReport early = Report(2, 12);
    early.readBegan = now - 50;
    session.TurnPage(+1);
    ASSERT_EQ(overlays.canvas.Page(), 4);
    now += 5000;  // long after the hold
    session.OnPositionReport(early);
    EXPECT_EQ(overlays.canvas.Page(), 4);
    EXPECT_EQ(session.Pages().reportedPosition, 3);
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

// Windows ends the session (logoff, shutdown) with a show running: the
// process may be ended as soon as WM_ENDSESSION returns, and the program's own
// exit never runs. The inked pages are on disk by then.
TEST_F(AppBookkeeping, TheEndOfTheSessionKeepsTheInkedPagesBeforeItReturns) {
    test::TempFolder pictures(L"tpt-session-end");
    test::PicturesFolderOverride override(pictures.Child(L"Pictures"));
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    std::wstring failedWindow;
    DWORD error = 0;
    ASSERT_TRUE(overlays.Create(::GetModuleHandleW(nullptr), failedWindow, error)) << error;
    app.PictureWriter().Start();
    app.Annotations().ShowStarting();
    ShowOverlays();
    overlays.SetTool(InkMode::Pen);
    for (int page : {1, 4}) {
        overlays.canvas.SetPage(page);
        auto send = [&](UINT message, int x, WPARAM buttons) {
            ::SendMessageW(overlays.canvas.Hwnd(), message, buttons, MAKELPARAM(x, 300));
        };
        send(WM_LBUTTONDOWN, 200, MK_LBUTTON);
        for (int x = 220; x <= 600; x += 20)
            send(WM_MOUSEMOVE, x, MK_LBUTTON);
        send(WM_LBUTTONUP, 600, 0);
    }
    ASSERT_EQ(app.Ink().InkedPages(), (std::vector<PageKey>{PositionPage(1), PositionPage(4)}));

    EXPECT_EQ(app.WindowProc(nullptr, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE)
        << "the end of the session is never refused";
    app.WindowProc(nullptr, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    for (int page : {1, 4}) {
        const std::wstring path =
            pictures.Child(L"Pictures\\Tamber PPT tool\\" + app.Annotations().FolderName() + L"\\" +
                           PageFileName(page));
        EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << page;
    }
    session.HideOverlays();
}

}  // namespace
}  // namespace tpt
