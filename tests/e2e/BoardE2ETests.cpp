// The board over the fake show, seen from outside: 白板 covers the show's
// monitor in white, ink drawn on it, its pages turned with the page bars while
// the show stays on its slide, the way back to the slide with the slide's ink,
// the board's pages among the pictures at the show's end; and ink drawn on the
// program's own black screen, which is not on the slide after it.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "common/Paint.h"
#include "support/FakeShow.h"
#include "support/Input.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFFFF3B30;     // default pen colour
constexpr uint32_t kOrange = 0xFFFF8A1E;  // default theme: a lit tool-bar button
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kSlideBackground = 0xFF14285A;

// A sloping straight line across the left half of the monitor, clear of the
// bars and of the slide number (see the ink suite).
std::vector<POINT> LinePath(int y0) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(200 + 500 * t), static_cast<LONG>(y0 - 100 * t)});
    }
    return points;
}

bool Shows(const std::vector<POINT>& path, uint32_t color) {
    return WaitUntil([&] { return CoveredFraction(path, color) > 0.8; }, 15s);
}

// Points spread over the whole monitor, away from the bars along its bottom.
std::vector<POINT> MonitorSamples(const RECT& monitor) {
    std::vector<POINT> points;
    for (int y = monitor.top + 10; y < monitor.bottom - 150; y += 97) {
        for (int x = monitor.left + 10; x < monitor.right - 10; x += 131)
            points.push_back(POINT{x, y});
    }
    return points;
}

double ShareOnScreen(const std::vector<POINT>& points, uint32_t color) {
    const ScreenImage screen = CaptureScreen();
    int hits = 0;
    for (const POINT& p : points)
        hits += ColorDistance(screen.At(p.x, p.y), color) <= 12 ? 1 : 0;
    return points.empty() ? 0.0 : static_cast<double>(hits) / points.size();
}

class BoardE2E : public testing::Test {
  protected:
    void SetUp() override {
        FakeShowOptions o;
        o.slides = 12;
        o.progId = L"PowerPoint.Application";  // the tool reads View.State
        OverlayBars shown;
        const std::wstring error = StartShowAndTool(o, &show, &tool, &shown);
        ASSERT_TRUE(error.empty()) << Narrow(error);
        bars = shown;
        ASSERT_TRUE(::GetWindowRect(show->Window(), &monitor));
        reference = std::make_unique<ReferencePageBar>(monitor.bottom - monitor.top, 96);
        ASSERT_TRUE(reference->ok());
        // The first read names the slide and its count.
        ASSERT_TRUE(WaitUntil([&] { return LabelsRead(PageBars(), *reference, 1, 12); }, 30s))
            << "the page bars never read 第 1/12 页";
    }
    void TearDown() override {
        if (tool) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        if (show)
            show->End();
    }
    std::vector<HWND> PageBars() const { return {bars.left, bars.right}; }
    void Press(ToolbarCommand command) {
        const ToolbarLayout layout = ComputeToolbarLayout(bars.unit);
        const Button* button = FindToolbarButton(layout, command);
        ASSERT_TRUE(button) << "no tool-bar button " << static_cast<int>(command);
        tool->Click(CentreOf(bars.toolbar, &button->rect));
    }
    void PressPageBar(PageBarCommand command) {
        const Button* button = FindPageBarButton(ComputePageBarLayout(bars.unit), command);
        ASSERT_TRUE(button);
        tool->Click(CentreOf(bars.right, &button->rect));
    }
    void SelectPen() {
        Press(ToolbarCommand::Pen);
        ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s));
    }
    void Draw(const std::vector<POINT>& path) {
        ASSERT_TRUE(tool->Drag(path)) << "the tool did not take the end of the stroke";
        if (!Shows(path, kRed)) {
            SavePng(CaptureScreen(), ScreenshotPath(L"board-no-stroke"));
            FAIL() << "no ink along the path";
        }
    }
    bool BoardLit() const {
        return ColorDistance(ToolbarButtonFill(bars.toolbar, ToolbarCommand::Board), kOrange) <= 30;
    }
    // The board up on its page: the monitor white, the labels reading it,
    // its button lit.
    void ExpectBoard(int page, int count) {
        EXPECT_TRUE(
            WaitUntil([&] { return ShareOnScreen(MonitorSamples(monitor), kWhite) > 0.97; }, 15s))
            << "the show's monitor is not white";
        EXPECT_TRUE(
            WaitUntil([&] { return BoardLabelsRead(PageBars(), *reference, page, count); }, 15s))
            << "the page bars do not read 白板 " << page << "/" << count;
        EXPECT_TRUE(WaitUntil([&] { return BoardLit(); }, 15s)) << "白板 is not lit";
    }
    void ExpectSlide(int slide) {
        EXPECT_TRUE(WaitUntil(
            [&] { return ShareOnScreen(MonitorSamples(monitor), kSlideBackground) > 0.9; }, 15s))
            << "the slide is not shown again";
        EXPECT_TRUE(WaitUntil([&] { return LabelsRead(PageBars(), *reference, slide, 12); }, 15s))
            << "the page bars do not read 第 " << slide << "/12 页";
        EXPECT_TRUE(WaitUntil([&] { return !BoardLit(); }, 15s)) << "白板 is still lit";
    }

    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    OverlayBars bars;
    RECT monitor{};
    std::unique_ptr<ReferencePageBar> reference;
};

TEST_F(BoardE2E, TheBoardCoversTheShowItsPagesTurnAndItGoesBackToTheSlideItLeft) {
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto onSlide = LinePath(500);
    ASSERT_NO_FATAL_FAILURE(Draw(onSlide));

    ASSERT_NO_FATAL_FAILURE(Press(ToolbarCommand::Board));
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(1, 1));
    EXPECT_LT(CoveredFraction(onSlide, kRed), 0.05) << "the slide's ink over the board";
    EXPECT_FALSE(tool->CanvasClickThrough()) << "the board did not keep the pen";
    const auto onBoard = LinePath(800);
    ASSERT_NO_FATAL_FAILURE(Draw(onBoard));
    SavePng(CaptureScreen(), ScreenshotPath(L"board-drawn"));

    ASSERT_NO_FATAL_FAILURE(PressPageBar(PageBarCommand::Next));
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(2, 2));
    EXPECT_TRUE(Shows(onBoard, kWhite)) << "the new page is not empty";
    ASSERT_NO_FATAL_FAILURE(PressPageBar(PageBarCommand::Previous));
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(1, 2));
    EXPECT_TRUE(Shows(onBoard, kRed)) << "the first page's stroke did not come back";
    ASSERT_NO_FATAL_FAILURE(PressPageBar(PageBarCommand::Previous));  // the first stays
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(1, 2));
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_EQ(show->Slide(), 1) << "a board page turn reached the show";

    ASSERT_NO_FATAL_FAILURE(Press(ToolbarCommand::Board));
    ASSERT_NO_FATAL_FAILURE(ExpectSlide(1));
    EXPECT_TRUE(Shows(onSlide, kRed)) << "the slide's ink did not come back";
    EXPECT_LT(CoveredFraction(onBoard, kRed), 0.05) << "the board's ink over the slide";

    // The pages stay for the rest of the show: back with 白板, on the page left.
    ASSERT_NO_FATAL_FAILURE(Press(ToolbarCommand::Board));
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(1, 2));
    EXPECT_TRUE(Shows(onBoard, kRed));
    ASSERT_NO_FATAL_FAILURE(PressPageBar(PageBarCommand::Label));
    ASSERT_NO_FATAL_FAILURE(ExpectSlide(1));
}

TEST_F(BoardE2E, ASlideTurnedUnderneathIsReadWhenTheBoardGoesAndEscapeTakesItDown) {
    ASSERT_NO_FATAL_FAILURE(Press(ToolbarCommand::Board));
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(1, 1));
    // A clicker turns the show beneath: the board stays up.
    show->PostKey(VK_NEXT);
    ASSERT_TRUE(show->WaitForSlide(2, 15s));
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_GT(ShareOnScreen(MonitorSamples(monitor), kWhite), 0.97) << "the board went";
    EXPECT_TRUE(BoardLabelsRead(PageBars(), *reference, 1, 1));

    // Escape goes back to the show, which goes on.
    ASSERT_TRUE(show->Raise({}));
    PressKeys({VK_ESCAPE});
    ASSERT_NO_FATAL_FAILURE(ExpectSlide(2));
    EXPECT_TRUE(show->Running()) << "Escape reached the show and ended it";
}

TEST_F(BoardE2E, TheBoardsPagesAreAmongThePicturesAtTheShowsEnd) {
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto onSlide = LinePath(500);
    ASSERT_NO_FATAL_FAILURE(Draw(onSlide));
    ASSERT_NO_FATAL_FAILURE(Press(ToolbarCommand::Board));
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(1, 1));
    const auto first = LinePath(800);
    ASSERT_NO_FATAL_FAILURE(Draw(first));
    ASSERT_NO_FATAL_FAILURE(PressPageBar(PageBarCommand::Next));
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(2, 2));
    const auto second = LinePath(650);
    ASSERT_NO_FATAL_FAILURE(Draw(second));
    ASSERT_NO_FATAL_FAILURE(PressPageBar(PageBarCommand::Next));  // a third page, left empty
    ASSERT_NO_FATAL_FAILURE(ExpectBoard(3, 3));

    EXPECT_TRUE(show->End());
    const std::wstring folder = WaitForShowPictures(tool->Pictures(), 3, 20s);
    ASSERT_FALSE(folder.empty()) << "no pictures in " << Narrow(tool->Pictures());
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_EQ(Entries(folder, L"*", false),
              (std::set<std::wstring>{L"第 1 页.png", L"白板 1.png", L"白板 2.png"}))
        << "the inked slide and the inked board pages, nothing else";
    struct Page {
        const wchar_t* file;
        const std::vector<POINT>& ink;
        const std::vector<POINT>& other;
    };
    for (const Page& page :
         {Page{L"白板 1.png", first, second}, Page{L"白板 2.png", second, first}}) {
        SCOPED_TRACE(Narrow(page.file));
        std::optional<Picture> picture = ReadPicture(folder + L"\\" + page.file);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, monitor.right - monitor.left);
        EXPECT_EQ(picture->height, monitor.bottom - monitor.top);
        EXPECT_GT(CoveredShare(*picture, page.ink, kRed), 0.8) << "the stroke in its colour";
        EXPECT_GT(CoveredShare(*picture, page.other, kWhite), 0.8) << "the other page's stroke";
        EXPECT_GT(CoveredShare(*picture, onSlide, kWhite), 0.8) << "the slide's ink";
        // The board's ground, also where the bars were.
        for (POINT p : {POINT{100, 100}, POINT{(monitor.right - monitor.left) / 2,
                                               monitor.bottom - monitor.top - bars.unit / 2}}) {
            EXPECT_LT(ColorDistance(picture->At(p), kWhite), 12)
                << p.x << "," << p.y << ": " << std::hex << picture->At(p);
        }
    }
}

TEST_F(BoardE2E, InkOnTheProgramsBlackScreenIsNotOnTheSlideAfterIt) {
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto onSlide = LinePath(500);
    ASSERT_NO_FATAL_FAILURE(Draw(onSlide));

    show->PostKey('B');
    ASSERT_TRUE(show->WaitForShowState(FakeViewState::Black, 15s));
    // Read: the slide's ink goes from view with the slide.
    EXPECT_TRUE(WaitUntil([&] { return CoveredFraction(onSlide, kRed) < 0.05; }, 15s))
        << "the slide's ink stays over the black screen";
    const auto onBlack = LinePath(800);
    ASSERT_NO_FATAL_FAILURE(Draw(onBlack));
    SavePng(CaptureScreen(), ScreenshotPath(L"board-black-screen"));

    show->PostKey('B');  // the slide again
    ASSERT_TRUE(show->WaitForShowState(FakeViewState::Running, 15s));
    EXPECT_TRUE(Shows(onSlide, kRed)) << "the slide's ink did not come back";
    EXPECT_TRUE(Shows(onBlack, kSlideBackground)) << "the black screen's ink is on the slide";
}

}  // namespace
}  // namespace tpt::test
