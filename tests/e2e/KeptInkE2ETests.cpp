// A presentation's ink between its shows, seen from outside as a presenter
// would: ink comes back on its slide (by the slide's ID, after a slide was
// inserted before it), the show goes back to where the last one ended, ink
// survives the presentation program or the tool being killed, a window away
// for a moment keeps its ink and history, strokes stay on their place of the
// slide when the show and the presenter view swap monitors, a damaged kept
// file is set aside, a presentation shown again and again keeps only the last
// show's ink on each slide, and the restore offer stays while the presenter
// draws and through a pause.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <span>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "common/Paint.h"
#include "common/WholeFile.h"
#include "support/FakeShow.h"
#include "tool/show/SlideShowDetection.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/inkstore/KeptInkFiles.h"
#include "tool/overlay/InkActionsBar.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/RestoreBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFFFF3B30;  // default pen colour
constexpr wchar_t kDeckName[] = L"Fake Deck.pptx";
constexpr wchar_t kDeckFile[] = L"C:\\Decks\\Fake Deck.pptx";

// A sloping straight line across the left half of the primary monitor's slide.
std::vector<POINT> LinePath(int y0) {
    std::vector<POINT> points;
    for (int i = 0; i <= 50; ++i) {
        const double t = i / 50.0;
        points.push_back(POINT{static_cast<LONG>(200 + 500 * t), static_cast<LONG>(y0 - 100 * t)});
    }
    return points;
}

bool InkShows(const std::vector<POINT>& path) {
    return WaitUntil([&] { return CoveredFraction(path, kRed) > 0.8; }, 15s);
}
bool InkGone(const std::vector<POINT>& path) {
    return WaitUntil([&] { return CoveredFraction(path, kRed) < 0.05; }, 15s);
}

std::vector<int> DeckWithInserted(int insertedId, int before) {
    std::vector<int> ids;
    for (int id = 256; id < 266; ++id) {
        if (id == before)
            ids.push_back(insertedId);
        ids.push_back(id);
    }
    return ids;
}

class KeptInkE2E : public testing::Test {
  protected:
    void TearDown() override {
        if (HasFailure() && tool)
            tool->PrintLog();
        if (tool) {
            EXPECT_TRUE(tool->CloseByControlWindow());
        }
        if (show)
            show->End();
    }

    static FakeShowOptions Deck(int start) {
        FakeShowOptions o;
        o.progId = L"PowerPoint.Application";
        o.start = start;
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
    // The overlays over the show, their bars found, and the page bars reading
    // the show's position (the first read has come).
    void WaitForShow(int page, int count) {
        ASSERT_TRUE(tool->WaitForOverlays(true, 15s)) << "no overlays over the show";
        ASSERT_TRUE(WaitUntil(
            [&] {
                bars = BottomBars();
                return bars.toolbar != nullptr;
            },
            15s));
        ReferencePageBar reference(MonitorHeight(), 96);
        ASSERT_TRUE(reference.ok());
        ASSERT_TRUE(WaitUntil(
            [&] {
                return LabelsRead({bars.left, bars.right}, reference, page, count);
            },
            15s))
            << "the page bars do not read " << page << "/" << count;
    }
    int MonitorHeight() const {
        const RECT r = WindowRectOf(tool->Canvas());
        return r.bottom - r.top;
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
        // Left page bar, tool bar, right page bar; the ink-actions bar stands beside
        // the tool bar and is shorter than a page bar.
        const RECT t = WindowRectOf(row[1]);
        return OverlayBars{row.front(), row[1], row.back(), t.bottom - t.top};
    }
    // The bar centred above the tool bar, when shown.
    HWND RestoreBarWindow() const {
        const RECT t = WindowRectOf(bars.toolbar);
        for (HWND w : tool->VisibleBars()) {
            const RECT r = WindowRectOf(w);
            if (r.bottom <= t.top && std::abs((r.left + r.right) - (t.left + t.right)) <= 2)
                return w;
        }
        return nullptr;
    }
    // The restore bar shows just these choices (it is as wide as their buttons).
    HWND WaitForOffer(const RestoreChoices& choices) {
        const int width = ComputeRestoreBarLayout(bars.unit, choices).width;
        HWND bar = nullptr;
        const bool shown = WaitUntil(
            [&] {
                bar = RestoreBarWindow();
                if (!bar)
                    return false;
                const RECT r = WindowRectOf(bar);
                return r.right - r.left == width;
            },
            20s);
        EXPECT_TRUE(shown) << "no restore bar offering " << choices.pages << " pages and page "
                           << choices.position;
        return shown ? bar : nullptr;
    }
    void SelectPen() { ASSERT_NO_FATAL_FAILURE(tpt::test::SelectPen(*tool, bars)); }
    void Turn(bool next) {
        const int before = show->Slide();
        const BarLayout layout = ComputePageBarLayout(bars.unit);
        const Button* b =
            FindPageBarButton(layout, next ? PageBarCommand::Next : PageBarCommand::Previous);
        tool->Click(CentreOf(bars.left, &b->rect));
        ASSERT_TRUE(show->WaitForSlide(before + (next ? 1 : -1), 15s));
    }
    void Draw(const std::vector<POINT>& path) {
        ASSERT_TRUE(tool->Drag(path)) << "the tool did not take the end of the stroke";
        ASSERT_TRUE(InkShows(path)) << "no ink along the path";
    }
    // A show of the deck at position, the tool over it, and a stroke of the pen along path.
    void DrawOnNewShow(int position, const std::vector<POINT>& path) {
        ASSERT_NO_FATAL_FAILURE(StartShow(Deck(position)));
        ASSERT_NO_FATAL_FAILURE(StartTool());
        ASSERT_NO_FATAL_FAILURE(WaitForShow(position, 10));
        ASSERT_NO_FATAL_FAILURE(SelectPen());
        ASSERT_NO_FATAL_FAILURE(Draw(path));
    }
    // A show at slide 2 drawn on along path and ended, then a show of the same
    // presentation at slide 2 again, offering that page back.
    void OfferedAfterAShowDrawnOn(const std::vector<POINT>& path) {
        ASSERT_NO_FATAL_FAILURE(DrawOnNewShow(2, path));
        ASSERT_TRUE(show->End());
        ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
        ASSERT_NO_FATAL_FAILURE(StartShow(Deck(2)));
        ASSERT_NO_FATAL_FAILURE(WaitForShow(2, 10));
        ASSERT_TRUE(WaitForOffer(RestoreChoices{1, 0}));
    }
    // The bar offers just these choices; its restore button is pressed.
    void RestoreOffered(const RestoreChoices& offered) {
        HWND bar = WaitForOffer(offered);
        ASSERT_TRUE(bar);
        PressRestoreAction(*tool, bar, bars.unit, offered, RestoreAction::Restore);
    }
    std::set<std::wstring> KeptFiles(const wchar_t* pattern = L"*.tptink") const {
        return Entries(tool->KeptInkFolder(), pattern, false);
    }
    bool WaitForKeptFile() const {
        return WaitUntil([&] { return KeptFiles().size() == 1; }, 30s);
    }

    TempFolder appData{L"tpt-e2e-kept"};
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    OverlayBars bars;
    GdiplusSession gdiplus;
};

TEST_F(KeptInkE2E, InkComesBackOnItsSlideAfterASlideWasInsertedAndTheShowGoesBackThere) {
    const auto path = LinePath(500);
    ASSERT_NO_FATAL_FAILURE(DrawOnNewShow(3, path));
    ASSERT_TRUE(WaitForKeptFile()) << "nothing kept while the show runs";
    ASSERT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));

    // The same presentation, a slide inserted before the inked one (its ID 258).
    FakeShowOptions next = Deck(1);
    next.slideIds = DeckWithInserted(999, 258);
    ASSERT_NO_FATAL_FAILURE(StartShow(next));
    ASSERT_NO_FATAL_FAILURE(WaitForShow(1, 11));
    EXPECT_TRUE(InkGone(path)) << "ink shown before it was asked back";
    const RestoreChoices offered{1, 4};
    HWND bar = WaitForOffer(offered);
    ASSERT_TRUE(bar);
    SavePng(CaptureScreen(), ScreenshotPath(L"kept-ink-offer"));

    PressRestoreAction(*tool, bar, bars.unit, offered, RestoreAction::GoBack);
    ASSERT_TRUE(show->WaitForSlide(4, 15s)) << "the show did not go back to its slide";
    ReferencePageBar reference(MonitorHeight(), 96);
    ASSERT_TRUE(reference.ok());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return LabelsRead({bars.left, bars.right}, reference, 4, 11);
        },
        15s))
        << "the page bars do not read the slide gone back to";
    EXPECT_TRUE(InkGone(path)) << "the kept ink is not on the slide before it is asked back";

    const RestoreChoices left{1, 0};
    bar = WaitForOffer(left);
    ASSERT_TRUE(bar);
    PressRestoreAction(*tool, bar, bars.unit, left, RestoreAction::Restore);
    EXPECT_TRUE(InkShows(path)) << "the kept ink is not back on its slide";
    EXPECT_TRUE(WaitUntil([&] { return RestoreBarWindow() == nullptr; }, 15s))
        << "the bar stays with only its close button";
    SavePng(CaptureScreen(), ScreenshotPath(L"kept-ink-restored"));

    ASSERT_NO_FATAL_FAILURE(Turn(false));
    EXPECT_TRUE(InkGone(path)) << "the inserted slide shows the old slide's ink";
}

TEST_F(KeptInkE2E, AShowEndedByKillingItsProgramKeepsItsInk) {
    const auto path = LinePath(600);
    ASSERT_NO_FATAL_FAILURE(DrawOnNewShow(2, path));
    show->Kill();
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
    ASSERT_TRUE(WaitForKeptFile());

    ASSERT_NO_FATAL_FAILURE(StartShow(Deck(2)));
    ASSERT_NO_FATAL_FAILURE(WaitForShow(2, 10));
    // The show is where the last one ended: no way back is offered.
    ASSERT_NO_FATAL_FAILURE(RestoreOffered(RestoreChoices{1, 0}));
    EXPECT_TRUE(InkShows(path));
}

TEST_F(KeptInkE2E, InkDrawnBeforeTheToolIsKilledComesBackInTheNextRun) {
    const auto path = LinePath(600);
    ASSERT_NO_FATAL_FAILURE(DrawOnNewShow(2, path));
    // Written during the show, not only at its end.
    ASSERT_TRUE(WaitForKeptFile());
    tool->Process().Terminate();
    ASSERT_TRUE(InkGone(path));

    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForShow(2, 10));
    // The show is where the last one ended: no way back is offered.
    ASSERT_NO_FATAL_FAILURE(RestoreOffered(RestoreChoices{1, 0}));
    EXPECT_TRUE(InkShows(path));
}

TEST_F(KeptInkE2E, AWindowAwayForThreeSecondsComesBackWithItsInkAndHistory) {
    const auto path = LinePath(500);
    ASSERT_NO_FATAL_FAILURE(DrawOnNewShow(1, path));
    show->HideWindowFor(3000ms);
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
    ASSERT_TRUE(tool->WaitForOverlays(true, 20s))
        << "the show's window came back, the overlays not";
    EXPECT_TRUE(InkShows(path)) << "the ink went with the moment away";
    EXPECT_FALSE(tool->CanvasClickThrough()) << "the pen is still the tool";

    // The history came back too: undo takes the stroke.
    const RECT t = WindowRectOf(bars.toolbar);
    HWND actions = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND w : tool->VisibleBars()) {
                const RECT r = WindowRectOf(w);
                if (r.left >= t.right && r.left <= t.right + bars.unit / 2 && r.bottom == t.bottom)
                    actions = w;
            }
            return actions != nullptr;
        },
        15s));
    const BarLayout layout = ComputeInkActionsLayout(bars.unit);
    const Button* undo = FindInkActionButton(layout, InkAction::Undo);
    ASSERT_TRUE(undo);
    tool->Click(CentreOf(actions, &undo->rect));
    EXPECT_TRUE(InkGone(path)) << "undo after the moment away took nothing";
}

// PowerPoint's "swap presenter view and slide show": the show moves from the
// 1280x1024 projector to the 1920x1080 laptop, where the slide is drawn at
// another size and offset. Every stroke stays on its place of the slide, on
// the screen and in the picture kept at the show's end.
TEST_F(KeptInkE2E, AStrokeStaysOnItsPlaceOfTheSlideWhenShowAndPresenterViewSwap) {
    std::vector<RECT> monitors;
    for (const MonitorEntry& m : EnumMonitors())
        monitors.push_back(m.rect);
    ASSERT_EQ(monitors.size(), 2u) << "the end-to-end display has two monitors";
    const RECT laptop = monitors[0], projector = monitors[1];

    FakeShowOptions o = Deck(2);  // a green slide under the red ink
    o.monitor = 1;
    o.secondWindowAfterMs = 0;
    o.secondMonitor = 0;
    o.letterbox = true;
    ASSERT_NO_FATAL_FAILURE(StartShow(o));
    ASSERT_TRUE(show->WaitForSecondWindow(15s));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    auto canvasOn = [&](const RECT& m) {
        const RECT r = WindowRectOf(tool->Canvas());
        return tool->CanvasVisible() && r.left == m.left && r.top == m.top && r.right == m.right &&
               r.bottom == m.bottom;
    };
    ASSERT_TRUE(WaitUntil([&] { return canvasOn(projector); }, 20s)) << "not over the projector";
    ASSERT_NO_FATAL_FAILURE(WaitForShow(2, 10));

    // A line from 15 % to 55 % across the slide, from 55 % to 45 % down it.
    auto onSlide = [](const RECT& monitor) {
        const RECT client{0, 0, monitor.right - monitor.left, monitor.bottom - monitor.top};
        const RECT s = FakeSlideRect(client);
        std::vector<POINT> points;
        for (int i = 0; i <= 50; ++i) {
            const double t = i / 50.0;
            const double fx = 0.15 + 0.4 * t, fy = 0.55 - 0.1 * t;
            points.push_back(
                POINT{monitor.left + s.left + static_cast<LONG>(fx * (s.right - s.left)),
                      monitor.top + s.top + static_cast<LONG>(fy * (s.bottom - s.top))});
        }
        return points;
    };
    const auto onProjector = onSlide(projector);
    const auto onLaptop = onSlide(laptop);
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    ASSERT_NO_FATAL_FAILURE(Draw(onProjector));
    ASSERT_TRUE(tool->WaitForIdle());

    ASSERT_TRUE(show->SwapWindows(15s));
    ASSERT_TRUE(WaitUntil([&] { return canvasOn(laptop); }, 20s)) << "the overlays stayed behind";
    EXPECT_TRUE(InkShows(onLaptop)) << "the stroke is not where it was on the slide";
    SavePng(CaptureScreen(), ScreenshotPath(L"kept-ink-swapped"));

    ASSERT_TRUE(show->End());
    const std::wstring root = tool->Pictures() + L"\\Tamber PPT tool";
    std::wstring picture;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto shows = Entries(root, L"*", true);
            if (shows.size() != 1)
                return false;
            picture = root + L"\\" + *shows.begin() + L"\\第 2 页.png";
            return ::GetFileAttributesW(picture.c_str()) != INVALID_FILE_ATTRIBUTES;
        },
        20s));
    ASSERT_TRUE(tool->WaitForIdle());
    const std::optional<Picture> kept = ReadPicture(picture);
    ASSERT_TRUE(kept);
    // The slide was taken on the projector; the ink lies over it as it did there.
    ASSERT_EQ(kept->width, projector.right - projector.left);
    ASSERT_EQ(kept->height, projector.bottom - projector.top);
    EXPECT_GT(CoveredShare(*kept, onProjector, kRed, POINT{projector.left, projector.top}), 0.8)
        << "the stroke is not on its place in the picture";
}

// A presentation shown week after week, the offer declined and the slide
// drawn on each time: a restore brings back the last show's ink on each slide,
// not all the shows' ink at once; a slide not drawn on since keeps its ink.
TEST_F(KeptInkE2E, ThreeShowsDecliningTheOfferRestoreOnlyTheLastShowsInkOnEachSlide) {
    const auto first = LinePath(300), second = LinePath(450), third = LinePath(600);
    const auto onSlide3 = LinePath(750);
    ASSERT_NO_FATAL_FAILURE(DrawOnNewShow(2, first));
    ASSERT_NO_FATAL_FAILURE(Turn(true));
    ASSERT_NO_FATAL_FAILURE(Draw(onSlide3));
    ASSERT_TRUE(show->End());
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));

    const RestoreChoices offered{2, 0};  // slides 2 and 3; the show starts where it ended
    for (const auto* path : {&second, &third}) {
        SCOPED_TRACE(path == &second ? "second show" : "third show");
        ASSERT_NO_FATAL_FAILURE(StartShow(Deck(2)));
        ASSERT_NO_FATAL_FAILURE(WaitForShow(2, 10));
        HWND bar = WaitForOffer(offered);
        ASSERT_TRUE(bar);
        PressRestoreAction(*tool, bar, bars.unit, offered, RestoreAction::Close);
        ASSERT_TRUE(WaitUntil([&] { return RestoreBarWindow() == nullptr; }, 15s));
        ASSERT_NO_FATAL_FAILURE(SelectPen());
        ASSERT_NO_FATAL_FAILURE(Draw(*path));
        ASSERT_TRUE(show->End());
        ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
    }

    ASSERT_NO_FATAL_FAILURE(StartShow(Deck(2)));
    ASSERT_NO_FATAL_FAILURE(WaitForShow(2, 10));
    ASSERT_NO_FATAL_FAILURE(RestoreOffered(offered));
    EXPECT_TRUE(InkShows(third)) << "the last show's ink is not back";
    EXPECT_TRUE(InkGone(first)) << "the first show's ink came back too";
    EXPECT_TRUE(InkGone(second)) << "the second show's ink came back too";
    SavePng(CaptureScreen(), ScreenshotPath(L"kept-ink-last-show"));
    ASSERT_NO_FATAL_FAILURE(Turn(true));
    EXPECT_TRUE(InkShows(onSlide3)) << "the slide not drawn on since lost its ink";
}

// The bar stays up while the presenter draws: a restore then puts the kept
// ink back under what was drawn.
TEST_F(KeptInkE2E, TheOfferStaysUpWhileThePresenterDraws) {
    const auto kept = LinePath(400), drawn = LinePath(700);
    ASSERT_NO_FATAL_FAILURE(OfferedAfterAShowDrawnOn(kept));
    const RestoreChoices offered{1, 0};
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    ASSERT_NO_FATAL_FAILURE(Draw(drawn));
    ASSERT_TRUE(tool->WaitForIdle());
    ASSERT_TRUE(RestoreBarWindow()) << "the first stroke closed the offer";
    ASSERT_NO_FATAL_FAILURE(RestoreOffered(offered));
    EXPECT_TRUE(InkShows(kept)) << "the kept ink is not back";
    EXPECT_TRUE(InkShows(drawn)) << "the ink drawn before the restore went";
}

// The show's window away for a few seconds (a pause: the overlays go and come
// back with it) keeps the restore offer; it is the only way back to the kept ink.
TEST_F(KeptInkE2E, APauseKeepsTheRestoreOffer) {
    const auto path = LinePath(500);
    ASSERT_NO_FATAL_FAILURE(OfferedAfterAShowDrawnOn(path));
    const RestoreChoices offered{1, 0};
    show->HideWindowFor(5000ms);
    ASSERT_TRUE(tool->WaitForOverlays(false, 15s));
    // Away longer than 2 s: the show was paused, not only waited for.
    const std::wstring log = tool->LogPath();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ReadFileText(log).find("show ended: its window was away for 2 s") !=
                   std::string::npos;
        },
        20s))
        << "the window's time away did not pause the show";
    ASSERT_TRUE(tool->WaitForOverlays(true, 20s))
        << "the show's window came back, the overlays not";
    ASSERT_NO_FATAL_FAILURE(WaitForShow(2, 10));
    ASSERT_NO_FATAL_FAILURE(RestoreOffered(offered));
    EXPECT_TRUE(InkShows(path)) << "the kept ink is not back";
}

TEST_F(KeptInkE2E, ADamagedKeptFileIsSetAsideAndTheShowStartsAsUsual) {
    const std::wstring folder = appData.Path() + L"\\Local\\TamberPptTool\\ink";
    ASSERT_TRUE(::CreateDirectoryW((appData.Path() + L"\\Local").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((appData.Path() + L"\\Local\\TamberPptTool").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring name = KeptInkFileName(kDeckFile, kDeckName, 10);
    const char garbage[] = "TPTINK\r\n not what the tool wrote";
    ASSERT_EQ(WriteWholeFile(folder + L"\\" + name,
                             std::span(reinterpret_cast<const uint8_t*>(garbage), sizeof garbage)),
              0u);

    ASSERT_NO_FATAL_FAILURE(StartShow(Deck(1)));
    ASSERT_NO_FATAL_FAILURE(StartTool());
    ASSERT_NO_FATAL_FAILURE(WaitForShow(1, 10));
    EXPECT_TRUE(WaitUntil([&] { return KeptFiles(L"*.bad").size() == 1; }, 15s))
        << "the damaged file was not set aside";
    EXPECT_TRUE(KeptFiles().empty());
    ASSERT_TRUE(tool->WaitForIdle());
    EXPECT_EQ(RestoreBarWindow(), nullptr) << "an offer of ink that does not read";
    // The show goes on as usual: the pen draws.
    ASSERT_NO_FATAL_FAILURE(SelectPen());
    ASSERT_NO_FATAL_FAILURE(Draw(LinePath(500)));
}

}  // namespace
}  // namespace tpt::test
