// The annotated slides kept as pictures, seen from outside: ink drawn on two
// slides of the fake show, each turned away from at once (its picture written
// while the show goes on), the show ended by the presenter, and one picture
// per inked slide in the user's Pictures folder (the tests' own), with the
// ink in its colour, the slide under it and no bar.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>

#include "ToolHarness.h"
#include "common/Paint.h"
#include "support/AppData.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFFFF3B30;  // default pen colour
constexpr uint32_t kSlideBackground = 0xFF14285A;

// A sloping straight line across the left half of the slide, clear of the
// slide number (see the ink suite).
std::vector<POINT> LinePath(int y0) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(200 + 500 * t), static_cast<LONG>(y0 - 100 * t)});
    }
    return points;
}

// A PNG file's pixels, read with GDI+ alone.
// The middle of the slide, where the fake show draws the slide's number: no
// ink or bar lies there.
RECT NumberArea(const RECT& show) {
    const int cx = (show.left + show.right) / 2, cy = (show.top + show.bottom) / 2;
    return RECT{cx - 200, cy - 200, cx + 200, cy + 200};
}

// Share of the area's pixels that are the same in the picture and on the screen.
double SameAsScreen(const Picture& picture, const ScreenImage& screen, const RECT& area,
                    const RECT& show) {
    int same = 0, total = 0;
    for (int y = area.top; y < area.bottom; y += 4) {
        for (int x = area.left; x < area.right; x += 4) {
            ++total;
            const uint32_t p = picture.At(POINT{x - show.left, y - show.top});
            same += ColorDistance(p, screen.At(x, y)) <= 24 ? 1 : 0;
        }
    }
    return total ? static_cast<double>(same) / total : 0.0;
}

// Names of the entries of a folder matching a pattern ("*" for all but . and ..).

class AnnotationsE2E : public testing::Test {
  protected:
    virtual FakeShowOptions Options() const {
        FakeShowOptions o;
        o.slides = 5;
        return o;
    }
    void SetUp() override {
        OverlayBars shown;
        const std::wstring error = StartShowAndTool(Options(), &show, &tool, &shown);
        ASSERT_TRUE(error.empty()) << Narrow(error);
        bars = shown;
    }
    void TearDown() override {
        if (tool) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        if (show)
            show->End();
    }
    void SelectPen() {
        const ToolbarLayout layout = ComputeToolbarLayout(bars.unit);
        const Button* pen = FindToolbarButton(layout, ToolbarCommand::Pen);
        ASSERT_TRUE(pen);
        tool->Click(CentreOf(bars.toolbar, &pen->rect));
        ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s));
    }
    void NextPage() {
        const int before = show->Slide();
        const BarLayout layout = ComputePageBarLayout(bars.unit);
        const Button* next = FindPageBarButton(layout, PageBarCommand::Next);
        ASSERT_TRUE(next);
        tool->Click(CentreOf(bars.left, &next->rect));
        ASSERT_TRUE(WaitUntil([&] { return show->Slide() == before + 1; }, 15s));
    }
    void Draw(const std::vector<POINT>& path) {
        ASSERT_TRUE(tool->Drag(path));
        ASSERT_TRUE(WaitUntil([&] { return CoveredFraction(path, kRed) > 0.8; }, 15s))
            << "no ink along the path";
    }
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    OverlayBars bars;
};

TEST_F(AnnotationsE2E, InkedSlidesAreKeptAsPicturesWhenTheShowEnds) {
    RECT showRect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &showRect));
    const std::vector<RECT> barRects = {WindowRectOf(bars.left), WindowRectOf(bars.toolbar),
                                        WindowRectOf(bars.right)};

    ASSERT_NO_FATAL_FAILURE(SelectPen());
    const auto first = LinePath(500);
    // Each slide is taken once its ink rests, or at the latest when the
    // page bar turns away from it. Nothing outside the tool sees the moment
    // (the show is not asked anything under Wine: the tool reads the show
    // window's pixels), so the pictures below are the proof.
    const RECT numberArea = NumberArea(showRect);
    ASSERT_NO_FATAL_FAILURE(Draw(first));
    const ScreenImage slide1 = CaptureScreen(&numberArea);
    ASSERT_NO_FATAL_FAILURE(NextPage());
    const auto second = LinePath(800);
    ASSERT_NO_FATAL_FAILURE(Draw(second));
    const ScreenImage slide2 = CaptureScreen(&numberArea);
    ASSERT_NO_FATAL_FAILURE(NextPage());  // slide 3 stays without ink
    SavePng(CaptureScreen(), ScreenshotPath(L"annotations-before-end"));
    // The two slides turned away from are written while the show goes on, so
    // that its end has nothing left to do for them.
    const std::wstring during = WaitForShowPictures(tool->Pictures(), 2, 20s);
    EXPECT_FALSE(during.empty()) << "no pictures during the show in " << Narrow(tool->Pictures());

    // The presenter ends the show from the presentation program.
    EXPECT_TRUE(show->End());
    const std::wstring folder = WaitForShowPictures(tool->Pictures(), 2, 20s);
    ASSERT_FALSE(folder.empty()) << "no pictures in " << Narrow(tool->Pictures());
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_TRUE(during.empty() || during == folder) << "one folder for the show";

    // "<yyyy-MM-dd HH.mm> <presentation name, or 放映>"
    const std::wstring name = folder.substr(folder.rfind(L'\\') + 1);
    EXPECT_TRUE(std::regex_match(name, std::wregex(LR"(\d{4}-\d\d-\d\d \d\d\.\d\d .+)")))
        << Narrow(name);
    EXPECT_EQ(Entries(folder, L"*", false),
              (std::set<std::wstring>{L"第 1 页.png", L"第 2 页.png"}))
        << "one picture per inked slide, nothing else";

    struct Page {
        int number;
        const std::vector<POINT>& ink;
        const std::vector<POINT>& other;
        const ScreenImage& shown;
        const ScreenImage& otherShown;
    };
    for (const Page& page :
         {Page{1, first, second, slide1, slide2}, Page{2, second, first, slide2, slide1}}) {
        SCOPED_TRACE(page.number);
        std::optional<Picture> picture =
            ReadPicture(folder + L"\\第 " + std::to_wstring(page.number) + L" 页.png");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, showRect.right - showRect.left);
        EXPECT_EQ(picture->height, showRect.bottom - showRect.top);
        EXPECT_GT(CoveredShare(*picture, page.ink, kRed), 0.8) << "the stroke in its colour";
        EXPECT_GT(CoveredShare(*picture, page.other, kSlideBackground), 0.8)
            << "the slide where the other page's stroke lies";
        EXPECT_LT(ColorDistance(picture->At(POINT{100, 100}), kSlideBackground), 12)
            << "the slide under the ink: " << std::hex << picture->At(POINT{100, 100});
        // The slide's number as it was on the screen, not the other slide's.
        EXPECT_GT(SameAsScreen(*picture, page.shown, numberArea, showRect), 0.98);
        EXPECT_LT(SameAsScreen(*picture, page.otherShown, numberArea, showRect), 0.98);
        for (const RECT& bar : barRects) {
            const POINT centre{(bar.left + bar.right) / 2 - showRect.left,
                               (bar.top + bar.bottom) / 2 - showRect.top};
            EXPECT_LT(ColorDistance(picture->At(centre), kSlideBackground), 12)
                << "a bar in the picture at " << centre.x << "," << centre.y << ": " << std::hex
                << picture->At(centre);
        }
    }
    // A look at one as a person would.
    ScreenImage look;
    if (std::optional<Picture> p = ReadPicture(folder + L"\\第 2 页.png")) {
        look.width = p->width;
        look.height = p->height;
        look.pixels = p->argb;
        SavePng(look, ScreenshotPath(L"annotations-page-2"));
    }
}

// saveInk=0 in config.ini: the same show leaves no pictures.
TEST(AnnotationsOffE2E, SaveInkZeroKeepsNoPictures) {
    TempFolder appData(L"tpt-e2e-appdata");
    ASSERT_TRUE(WriteConfigValue(appData.Path(), L"pen", L"saveInk", L"0"));
    std::wstring error;
    auto show = FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << Narrow(error);
    auto tool = ToolRun::Start({}, appData.Path());
    ASSERT_TRUE(tool);
    ASSERT_TRUE(tool->WaitForOverlays(true, 10s));
    const std::vector<HWND> shown = tool->VisibleBars();
    ASSERT_EQ(shown.size(), 3u);
    const ToolbarLayout layout =
        ComputeToolbarLayout(WindowRectOf(shown[1]).bottom - WindowRectOf(shown[1]).top);
    tool->Click(CentreOf(shown[1], &FindToolbarButton(layout, ToolbarCommand::Pen)->rect));
    ASSERT_TRUE(WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s));
    const auto path = LinePath(600);
    ASSERT_TRUE(tool->Drag(path));
    ASSERT_TRUE(WaitUntil([&] { return CoveredFraction(path, kRed) > 0.8; }, 15s));

    EXPECT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s)) << "the end of the show was not seen";
    ASSERT_TRUE(tool->WaitForIdle());
    // The program's end would write what a running show left: it writes nothing either.
    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(Entries(tool->Pictures(), L"*", true).empty())
        << "something was written into Pictures";
    EXPECT_EQ(tool->Ini(L"pen", L"saveInk"), std::wstring(L"0"));
}

}  // namespace
}  // namespace tpt::test
