// The kept ink and the slide's place under the timing of a real show: a
// show's window away for a moment during its first read (a presenter-view
// rearrangement at the start) still offers the kept ink and keeps its own,
// and a stroke drawn before a slow first read of a letterboxed 4:3 deck stays
// where it was drawn, on the screen and in its picture.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "common/Paint.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/inkstore/KeptInkFiles.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/RestoreBar.h"
#include "tool/overlay/Toolbar.h"
#include "tool/show/SlideShowDetection.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFFFF3B30;  // default pen colour
constexpr uint32_t kKeptBlue = 0xFF1E64FF;
constexpr wchar_t kDeckName[] = L"Fake Deck.pptx";
constexpr wchar_t kDeckFile[] = L"C:\\Decks\\Fake Deck.pptx";

// A sloping straight line from x0 across 500 px, 100 px up.
std::vector<POINT> LinePath(int x0, int y0) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(x0 + 500 * t), static_cast<LONG>(y0 - 100 * t)});
    }
    return points;
}

std::vector<POINT> Shifted(const std::vector<POINT>& path, int dx) {
    std::vector<POINT> moved = path;
    for (POINT& p : moved)
        p.x += dx;
    return moved;
}

class ShowTimingE2E : public testing::Test {
  protected:
    void TearDown() override {
        if (HasFailure() && tool)
            tool->PrintLog();
        if (show)
            show->HoldReads(false);
        if (tool) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        if (show)
            show->End();
    }

    static FakeShowOptions Deck() {
        FakeShowOptions o;
        o.progId = L"PowerPoint.Application";
        return o;
    }
    void StartShow(const FakeShowOptions& o) {
        std::wstring error;
        show = FakeShow::Start(o, &error);
        ASSERT_TRUE(show) << Narrow(error);
    }
    void StartTool() {
        tool = ToolRun::Start({}, appData.Path());
        ASSERT_TRUE(tool) << "the tool did not start";
    }
    std::wstring KeptFolder() const { return appData.Path() + L"\\Local\\TamberPptTool\\ink"; }
    std::wstring KeptFile() const {
        return KeptFolder() + L"\\" + KeptInkFileName(kDeckFile, kDeckName, 10);
    }
    // A kept file of the last show: a stroke along LinePath(300, 700) on the
    // slide with that ID (a 16:9 slide on the 1920 x 1080 laptop: slide units
    // are pixels there), and where that show ended.
    void Keep(int slideId, int lastPosition, int lastSlideId) {
        KeptInk kept;
        kept.fullName = kDeckFile;
        kept.title = kDeckName;
        kept.slideCount = 10;
        kept.aspect = 16.0f / 9;
        kept.lastPosition = lastPosition;
        kept.lastSlideId = lastSlideId;
        KeptStroke stroke;
        stroke.points = {KeptPoint{300, 700}, KeptPoint{800, 600}};
        stroke.color = kKeptBlue;
        stroke.width = 8;
        stroke.profile = 1;
        kept.pages.push_back(KeptPage{SlideBinding::SlideId, slideId, {stroke}});
        ASSERT_TRUE(::CreateDirectoryW((appData.Path() + L"\\Local").c_str(), nullptr));
        ASSERT_TRUE(
            ::CreateDirectoryW((appData.Path() + L"\\Local\\TamberPptTool").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryW(KeptFolder().c_str(), nullptr));
        ASSERT_EQ(SaveKeptInk(KeptFile(), kept), 0u);
    }
    // The overlays over the show and their bars found; no read needs to have come.
    void WaitForBars() {
        ASSERT_TRUE(tool->WaitForOverlays(true, 20s)) << "no overlays over the show";
        ASSERT_TRUE(WaitUntil(
            [&] {
                bars = BottomBars();
                return bars.toolbar != nullptr;
            },
            15s));
    }
    bool PageBarsRead(int page, int count) {
        const RECT r = WindowRectOf(tool->Canvas());
        ReferencePageBar reference(r.bottom - r.top, 96);
        if (!reference.ok())
            return false;
        return WaitUntil(
            [&] {
                bars = BottomBars();
                return bars.left && LabelsRead({bars.left, bars.right}, reference, page, count);
            },
            45s);
    }
    // The page bars and the tool bar: the three bars along the bottom edge.
    OverlayBars BottomBars() const {
        const RECT canvas = WindowRectOf(tool->Canvas());
        std::vector<HWND> row;
        for (HWND w : tool->VisibleBars()) {
            const RECT r = WindowRectOf(w);
            if (r.bottom >= canvas.bottom - (canvas.bottom - canvas.top) / 20)
                row.push_back(w);
        }
        if (row.size() < 3)
            return {};
        const RECT t = WindowRectOf(row[1]);
        return OverlayBars{row.front(), row[1], row.back(), t.bottom - t.top};
    }
    // The restore bar offering just these choices (as wide as their buttons).
    HWND WaitForOffer(const RestoreChoices& choices) {
        const int width = ComputeRestoreBarLayout(bars.unit, choices).width;
        HWND bar = nullptr;
        const bool shown = WaitUntil(
            [&] {
                bars = BottomBars();
                if (!bars.toolbar)
                    return false;
                const RECT t = WindowRectOf(bars.toolbar);
                for (HWND w : tool->VisibleBars()) {
                    const RECT r = WindowRectOf(w);
                    if (r.bottom <= t.top &&
                        std::abs((r.left + r.right) - (t.left + t.right)) <= 2 &&
                        r.right - r.left == width) {
                        bar = w;
                        return true;
                    }
                }
                return false;
            },
            30s);
        return shown ? bar : nullptr;
    }
    void SelectPen() { ASSERT_NO_FATAL_FAILURE(tpt::test::SelectPen(*tool, bars)); }
    static bool Shows(const std::vector<POINT>& path, uint32_t color) {
        return WaitUntil([&] { return CoveredFraction(path, color) > 0.8; }, 15s);
    }
    bool Logged(const char* note) const {
        for (const FakeRead& r : show->Reads()) {
            if (r.member == note)
                return true;
        }
        return false;
    }

    TempFolder appData{L"tpt-e2e-timing"};
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    OverlayBars bars;
    GdiplusSession gdiplus;
};

// The show's window goes off its monitor for 1.5 s while the show's first read
// (the one that reads the deck) is under way, and the read answers while it is
// away. The deck is read once a show: the tool learns it all the same, offers
// the kept ink when the window is back, and keeps this show's ink.
TEST_F(ShowTimingE2E, AShowAwayDuringItsFirstReadOffersTheKeptInkAndKeepsItsInk) {
    // The last show's ink on slide 1 (ID 256).
    const auto keptPath = LinePath(300, 700);
    ASSERT_NO_FATAL_FAILURE(Keep(256, 0, 0));

    FakeShowOptions o = Deck();
    o.awayAtDeckReadMs = 1500;
    ASSERT_NO_FATAL_FAILURE(StartShow(o));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_TRUE(WaitUntil([&] { return Logged("back"); }, 30s))
        << "the show's window did not go away during the deck's read";
    ASSERT_TRUE(tool->WaitForOverlays(true, 20s)) << "the overlays did not come back";
    ASSERT_TRUE(PageBarsRead(1, 10));

    const RestoreChoices offered{1, 0};
    HWND bar = WaitForOffer(offered);
    ASSERT_TRUE(bar) << "no offer of the kept ink after the window was away during the first read";
    PressRestoreAction(*tool, bar, bars.unit, offered, RestoreAction::Restore);
    EXPECT_TRUE(Shows(keptPath, kKeptBlue)) << "the kept ink is not back on its slide";

    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto drawn = LinePath(300, 400);
    ASSERT_TRUE(tool->Drag(drawn));
    ASSERT_TRUE(Shows(drawn, kRed));
    ASSERT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
    // The show's ink is kept: the slide's page holds the restored stroke and the new one.
    std::optional<KeptInk> saved;
    EXPECT_TRUE(WaitUntil(
        [&] {
            saved = LoadKeptInk(KeptFile());
            return saved && saved->pages.size() == 1 && saved->pages[0].strokes.size() == 2;
        },
        30s))
        << "this show's ink was not kept";
}

// A 4:3 deck shown letterboxed on the 16:9 laptop (the slide 240 px in from
// each side) whose program does not answer the first read for a while: the pen
// draws meanwhile, over the whole window as far as the tool knows. When the read
// comes with the slide's aspect, the stroke stays where it was drawn (it would
// move 240 px to the right), on the screen and in the show's picture.
TEST_F(ShowTimingE2E, AStrokeDrawnBeforeASlowFirstReadStaysWhereItWasDrawn) {
    FakeShowOptions o = Deck();
    o.letterbox = true;
    o.slideWidth = 720;
    o.slideHeight = 540;
    ASSERT_NO_FATAL_FAILURE(StartShow(o));
    show->HoldReads(true);
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForBars());
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto path = LinePath(400, 600);
    ASSERT_TRUE(tool->Drag(path));
    ASSERT_TRUE(Shows(path, kRed));
    ASSERT_TRUE(tool->WaitForIdle());
    ASSERT_TRUE(WaitUntil([&] { return show->ReadHeld(); }, 15s)) << "no read is waiting";
    show->HoldReads(false);

    ASSERT_TRUE(PageBarsRead(1, 10)) << "the first read did not come";
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(Shows(path, kRed)) << "the stroke moved when the slide's aspect came";
    EXPECT_LT(CoveredFraction(Shifted(path, 240), kRed), 0.05) << "it moved 240 px to the right";
    SavePng(CaptureScreen(), ScreenshotPath(L"show-timing-stroke-before-first-read"));

    ASSERT_TRUE(show->End());
    const std::wstring folder = WaitForShowPictures(tool->Pictures(), 1, 30s);
    ASSERT_FALSE(folder.empty()) << "no picture of the inked slide";
    ASSERT_TRUE(tool->WaitForIdle());
    std::optional<Picture> picture;
    ASSERT_TRUE(WaitUntil(
        [&] { return (picture = ReadPicture(folder + L"\\第 1 页.png")).has_value(); }, 15s));
    const RECT laptop = EnumMonitors()[0].rect;
    ASSERT_EQ(picture->width, laptop.right - laptop.left);
    EXPECT_GT(CoveredShare(*picture, path, kRed, POINT{laptop.left, laptop.top}), 0.8)
        << "the stroke is not where it was drawn in the picture";
}

// A custom show of the deck's slides 260, 258 and 256: its positions count
// within the show. The last show ended on slide 258, the deck's third: the way
// back offers no "回到第 3 页" (the deck's index, another slide here), and the
// tool's own turn to the show's second position brings that slide's kept ink
// once the read names it.
TEST_F(ShowTimingE2E, ACustomShowIsNotSentBackToADecksIndex) {
    ASSERT_NO_FATAL_FAILURE(Keep(258, 3, 258));
    FakeShowOptions o = Deck();
    o.slides = 10;
    o.customShow = L"Short";
    o.slideIds = {260, 258, 256};
    ASSERT_NO_FATAL_FAILURE(StartShow(o));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForBars());
    ASSERT_TRUE(PageBarsRead(1, 3)) << "the custom show's own count";
    const RestoreChoices offered{1, 0};
    HWND bar = WaitForOffer(offered);
    ASSERT_TRUE(bar) << "the kept ink is not offered alone";
    PressRestoreAction(*tool, bar, bars.unit, offered, RestoreAction::Restore);

    const BarLayout layout = ComputePageBarLayout(bars.unit);
    tool->Click(CentreOf(bars.left, &FindPageBarButton(layout, PageBarCommand::Next)->rect));
    ASSERT_TRUE(show->WaitForSlide(2, 15s));
    EXPECT_TRUE(Shows(LinePath(300, 700), kKeptBlue)) << "slide 258's kept ink is not on it";
}

}  // namespace
}  // namespace tpt::test
