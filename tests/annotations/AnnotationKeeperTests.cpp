// The keeper between a real canvas and the writer's thread: the inked pages
// written when the show ends, a failed write that loses no ink and is said
// once a show, and the setting that switches it all off.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Settings.h"
#include "common/WinHandles.h"
#include "support/PicturesFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/annotations/AnnotationKeeper.h"
#include "tool/annotations/AnnotationNames.h"
#include "tool/annotations/AnnotationWriter.h"
#include "tool/annotations/SessionEndSaving.h"
#include "tool/ink/Canvas.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;

class AnnotationKeeperTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(RegisterOverlayClass(::GetModuleHandleW(nullptr), L"TamberPptToolCanvas"));
    }
    void SetUp() override {
        canvas = std::make_unique<Canvas>(settings, document);
        ASSERT_TRUE(canvas->Create(0, 0, 100, 100, L"TamberPptToolCanvas"));
        canvas->SetBounds(0, 0, 400, 300);
        canvas->Show(true);
        canvas->SetMode(InkMode::Pen);
        keeper = std::make_unique<AnnotationKeeper>(document, *canvas, writer);
        keeper->onFailureNotice = [this](const std::wstring& text) { notices.push_back(text); };
        writer.onWriteFailed = [this] { failed = true; };
        writer.SetClock([this] { return now.load(); });
        writer.Start();
    }
    void TearDown() override { writer.Stop(); }

    void Stroke(int y) {
        auto send = [&](UINT message, int x, WPARAM buttons) {
            ::SendMessageW(canvas->Hwnd(), message, buttons, MAKELPARAM(x, y));
        };
        send(WM_LBUTTONDOWN, 50, MK_LBUTTON);
        for (int x = 60; x <= 300; x += 10)
            send(WM_MOUSEMOVE, x, MK_LBUTTON);
        send(WM_LBUTTONUP, 300, 0);
    }
    // Waits for the writer, and hands a reported failure on as the program does.
    void Settle() {
        ASSERT_TRUE(test::WaitUntil([&] { return writer.Idle(); }, 20s));
        if (failed.exchange(false))
            keeper->OnWriteFailed();
    }
    std::wstring Picture(int page) const {
        return pictures.Child(L"Pictures\\Tamber PPT tool\\" + keeper->FolderName() + L"\\" +
                              PageFileName(page));
    }
    bool Exists(const std::wstring& path) const {
        return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    Settings settings;
    InkDocument document;
    std::unique_ptr<Canvas> canvas;
    AnnotationWriter writer;
    std::unique_ptr<AnnotationKeeper> keeper;
    std::vector<std::wstring> notices;
    std::atomic<bool> failed{false};
    std::atomic<uint64_t> now{100000};
    test::TempFolder pictures{L"tpt-keeper"};
    test::PicturesFolderOverride override{pictures.Child(L"Pictures")};
};

TEST_F(AnnotationKeeperTest, AFailedWriteLosesNoInkAndIsSaidOnceAShow) {
    keeper->ShowStarting();
    Stroke(100);
    canvas->SetPage(3);
    Stroke(200);
    keeper->ShowEnded();  // no Pictures folder yet
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find(L"错误码"), std::wstring::npos);
    EXPECT_NE(notices[0].find(L"稍后会自动再试"), std::wstring::npos) << "what is true is said";
    EXPECT_EQ(document.InkedPages(), (std::vector<PageKey>{PositionPage(1), PositionPage(3)}))
        << "the ink is still there";

    // The folder is back: the next write brings the pages that failed.
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    keeper->ShowEnded();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(Exists(Picture(1)));
    EXPECT_TRUE(Exists(Picture(3)));
    EXPECT_FALSE(Exists(Picture(2)));
    EXPECT_EQ(notices.size(), 1u);

    // Written once: unchanged ink is not written again.
    ASSERT_TRUE(::DeleteFileW(Picture(3).c_str()));
    keeper->ShowEnded();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_FALSE(Exists(Picture(3)));

    // Failing again in the same show says nothing more; the page is held and
    // written once the folder is back, into its own show's folder.
    const std::wstring firstShows = Picture(3);
    test::RemoveFolder(pictures.Child(L"Pictures"));
    Stroke(150);  // page 3 changed
    keeper->ShowEnded();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(notices.size(), 1u);
    // A new show that fails says it again.
    keeper->ShowStarting();
    Stroke(100);
    keeper->ShowEnded();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(notices.size(), 2u);
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    keeper->ShowEnded();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(Exists(firstShows)) << "the last show's page, held until it could be written";
    // This show's page, in "<name> (2)" when both shows began in the same minute.
    const std::wstring again = pictures.Child(L"Pictures\\Tamber PPT tool\\" +
                                              keeper->FolderName() + L" (2)\\" + PageFileName(1));
    EXPECT_TRUE(Exists(Picture(1)) != Exists(again)) << "this show's page";
}

TEST_F(AnnotationKeeperTest, ThePictureHoldsThePagesInkInItsColour) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    keeper->ShowStarting();
    keeper->SetPresentationName(L"Review.pptx");
    Stroke(120);
    keeper->ShowEnded();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_NE(keeper->FolderName().find(L" Review"), std::wstring::npos);
    const std::string bytes = test::ReadFileText(Picture(1));
    std::optional<Pixels> picture =
        DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 400);
    EXPECT_EQ(picture->height, 300);
    // No show window: no slide, the ink alone.
    EXPECT_EQ(picture->argb[10 * 400 + 10], 0u);
    for (int x = 100; x <= 250; x += 50)
        EXPECT_EQ(picture->argb[120 * 400 + x], kDefaultPenColor) << x;
}

// A window of this process plays the show: its whole area in one colour.
class StandInShow {
  public:
    explicit StandInShow(COLORREF color) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TptStandInShow";
        ::RegisterClassExW(&wc);
        window = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                   nullptr, nullptr, wc.hInstance, nullptr);
        Paint(color);
    }
    ~StandInShow() { ::DestroyWindow(window); }
    // The next slide: the window is drawn anew in another colour.
    void Paint(COLORREF color) {
        UniqueBrush brush(::CreateSolidBrush(color));
        WindowDc dc(window);
        RECT all{0, 0, 400, 300};
        ::FillRect(dc.get(), &all, brush.get());
    }
    HWND window = nullptr;
};

TEST_F(AnnotationKeeperTest, TheSlideIsTakenAsTheLastPointerLetsGo) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    StandInShow show(RGB(0, 0, 200));
    ASSERT_TRUE(show.window);
    canvas->onInkRests = [&] { keeper->InkRests(show.window); };
    keeper->ShowStarting();
    Stroke(120);
    // The writer asks the stand-in to draw itself: this thread answers meanwhile.
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    show.Paint(RGB(0, 200, 0));  // the show moved on before any check or turn
    keeper->ShowEnded();
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    const std::string bytes = test::ReadFileText(Picture(1));
    std::optional<Pixels> picture =
        DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->argb[10 * 400 + 10], 0xFF0000C8u)
        << "the slide under the ink when it was drawn: " << std::hex
        << picture->argb[10 * 400 + 10];
}

// The slide was taken while the ink still mapped to the whole window; then the
// slide's aspect came and the ink was carried into the slide's units. The
// picture puts the ink where it was drawn, over the slide taken then.
TEST_F(AnnotationKeeperTest, InkCarriedIntoTheSlidesUnitsIsPicturedWhereItWasDrawn) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    StandInShow show(RGB(0, 0, 200));
    ASSERT_TRUE(show.window);
    canvas->onInkRests = [&] { keeper->InkRests(show.window); };
    keeper->ShowStarting();
    const SlideMapping whole = canvas->Mapping();
    Stroke(120);  // the slide is taken as the pointer lets go
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    // A 16:9 slide on the 4:3 canvas: bars above and below, smaller units.
    const SlideMapping slide = MappingForSlide(SlideRectInWindow(16.0f / 9, 400, 300));
    document.CarryStrokes(whole, slide, [](PageKey) { return true; });
    canvas->SetSlideMapping(slide);
    keeper->InkCarried(whole, slide);
    keeper->ShowEnded();
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    const std::string bytes = test::ReadFileText(Picture(1));
    std::optional<Pixels> picture =
        DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->argb[10 * 400 + 10], 0xFF0000C8u) << "the slide under the ink";
    for (int x = 100; x <= 250; x += 50)
        EXPECT_EQ(picture->argb[120 * 400 + x], kDefaultPenColor) << x;
}

// Ink put back from the kept file on slides this show never showed has no
// picture of its slide: none is written (it would be the ink on a transparent
// ground), the board's restored pages neither. A restored page once shown, or
// drawn on, is this show's and is written.
TEST_F(AnnotationKeeperTest, RestoredInkIsWrittenOnlyForPagesOfThisShow) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    StandInShow show(RGB(0, 0, 200));
    ASSERT_TRUE(show.window);
    keeper->ShowStarting();
    Stroke(120);  // page 1, drawn on
    const std::vector<PageKey> restored = {PositionPage(2), PositionPage(3), PositionPage(5),
                                           BoardPage(2)};
    for (PageKey page : restored) {
        std::vector<tpt::Stroke> strokes;
        strokes.emplace_back(std::vector<InkPoint>{{20, 20}, {120, 60}}, 0xFFFF0000, 6.0f, true,
                             true);
        ASSERT_TRUE(document.AddStrokes(page, std::move(strokes)));
    }
    keeper->PagesRestored(restored);
    // Page 3 is shown; page 5 is drawn on (no check saw it).
    keeper->BeforePageTurn(show.window);
    canvas->SetPage(3);
    keeper->Check(show.window);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    keeper->BeforePageTurn(show.window);
    canvas->SetPage(5);
    Stroke(200);
    keeper->ShowEnded();
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    EXPECT_TRUE(Exists(Picture(1)));
    EXPECT_TRUE(Exists(Picture(3))) << "shown in this show";
    EXPECT_TRUE(Exists(Picture(5))) << "drawn on in this show";
    EXPECT_FALSE(Exists(Picture(2))) << "restored and never shown";
    EXPECT_FALSE(Exists(pictures.Child(L"Pictures\\Tamber PPT tool\\" + keeper->FolderName() +
                                       L"\\" + BoardFileName(2))));
}

// Pages are written during the show as they rest, so that little is left for
// its end (a laptop shut right after a long show): a page turned away from
// once its slide is there, the shown one (the board's too) after a while left
// alone, each once for its ink; a written page whose ink is cleared loses its
// picture; and the show's pictures stay in one folder when the presentation
// is saved under another name meanwhile.
TEST_F(AnnotationKeeperTest, PagesAreWrittenAsTheyRestDuringTheShow) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    StandInShow show(RGB(0, 0, 200));
    ASSERT_TRUE(show.window);
    canvas->onInkRests = [&] { keeper->InkRests(show.window); };
    auto check = [&] {
        keeper->Check(show.window);
        now += 300;
        return test::PumpUntil([&] { return writer.Idle(); }, 20s);
    };
    auto readPicture = [](const std::wstring& path) {
        const std::string bytes = test::ReadFileText(path);
        return DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    keeper->ShowStarting();
    keeper->SetPresentationName(L"Deck");
    Stroke(120);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    ASSERT_TRUE(check());
    EXPECT_FALSE(Exists(Picture(1))) << "shown and just drawn on";
    const std::wstring folder = keeper->FolderName();

    // The tool turns to page 2: page 1 rests with its slide.
    keeper->BeforePageTurn(show.window);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    show.Paint(RGB(0, 200, 0));
    canvas->SetPage(2);
    ASSERT_TRUE(check());
    std::optional<Pixels> first = readPicture(Picture(1));
    ASSERT_TRUE(first) << "written before the show ends";
    EXPECT_EQ(first->argb[10 * 400 + 10], 0xFF0000C8u) << std::hex << first->argb[10 * 400 + 10];

    // Saved as another name: the pictures stay where they went.
    keeper->SetPresentationName(L"Deck, saved again");
    EXPECT_EQ(keeper->FolderName(), folder);

    // Page 2 drawn on and left alone: written after the checks it takes.
    Stroke(150);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    for (int i = 0; i < CapturePlan::kChecksBeforeWrite; ++i) {
        ASSERT_TRUE(check());
        EXPECT_FALSE(Exists(Picture(2))) << "check " << i;
    }
    ASSERT_TRUE(check());
    EXPECT_TRUE(Exists(Picture(2)));
    // Once: a picture removed by hand is not written again for the same ink.
    ASSERT_TRUE(::DeleteFileW(Picture(2).c_str()));
    for (int i = 0; i < CapturePlan::kChecksBeforeWrite + 1; ++i)
        ASSERT_TRUE(check());
    EXPECT_FALSE(Exists(Picture(2)));

    // The board's page up and drawn on: written once it rests, once.
    canvas->SetPage(BoardPage(1));
    Stroke(200);
    const std::wstring board =
        pictures.Child(L"Pictures\\Tamber PPT tool\\" + folder + L"\\" + BoardFileName(1));
    for (int i = 0; i < CapturePlan::kChecksBeforeWrite + 1; ++i)
        ASSERT_TRUE(check());
    ASSERT_TRUE(Exists(board));
    ASSERT_TRUE(::DeleteFileW(board.c_str()));
    for (int i = 0; i < CapturePlan::kChecksBeforeWrite + 1; ++i)
        ASSERT_TRUE(check());
    EXPECT_FALSE(Exists(board)) << "not written again at every check";

    // Page 1's ink cleared: its picture goes.
    ASSERT_TRUE(document.ClearPage(PositionPage(1)));
    ASSERT_TRUE(check());
    EXPECT_FALSE(Exists(Picture(1)));

    // The end: only what changed since is written.
    canvas->SetPage(2);
    Stroke(250);
    keeper->ShowEnded();
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    EXPECT_TRUE(Exists(Picture(2)));
    EXPECT_FALSE(Exists(Picture(1)));
    EXPECT_FALSE(Exists(board));
}

// The presenter turns with a clicker right after the ink rests: the program
// learns of the turn late and drops the picture just taken (it may show the
// next slide). Back on that slide, the page is taken again, so that its
// picture is not the ink alone.
TEST_F(AnnotationKeeperTest, ASlideDroppedByATurnLearntLateIsTakenAgain) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    StandInShow show(RGB(0, 0, 200));
    ASSERT_TRUE(show.window);
    canvas->onInkRests = [&] { keeper->InkRests(show.window); };
    keeper->ShowStarting();
    Stroke(120);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    // The poller's report of the turn, half a second later.
    canvas->SetPage(2);
    now += 500;
    keeper->Check(show.window);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    // Minutes later, back on slide 1 for a while.
    canvas->SetPage(1);
    now += 120000;
    for (int check = 0; check < 3; ++check) {
        keeper->Check(show.window);
        ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
        now += 300;
    }
    keeper->ShowEnded();
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    const std::string bytes = test::ReadFileText(Picture(1));
    std::optional<Pixels> picture =
        DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->argb[10 * 400 + 10], 0xFF0000C8u)
        << "the slide under the ink: " << std::hex << picture->argb[10 * 400 + 10];
}

// The presenter turns at once after drawing: the picture asked for as the
// pointer let go has not been made yet when the page turns (the stand-in
// show is this thread's window, so the writer waits until the test pumps).
// By the tool's own page bar: the slide is asked again before the key goes
// out; by a clicker the poller reports: the lost picture is said, and the
// slide is taken again when it is shown again. Either way the page's
// picture has its slide under the ink.
class QuickTurnTest : public AnnotationKeeperTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QuickTurnTest, LosesNoSlide) {
    const bool byTool = GetParam();
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    StandInShow show(RGB(0, 0, 200));
    ASSERT_TRUE(show.window);
    canvas->onInkRests = [&] { keeper->InkRests(show.window); };
    keeper->ShowStarting();
    Stroke(120);  // the picture is asked for, not made yet
    if (byTool) {
        keeper->BeforePageTurn(show.window);
        // The show takes a frame or more to draw the next slide.
        ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
        show.Paint(RGB(0, 200, 0));
        canvas->SetPage(2);
        keeper->Check(show.window);
    } else {
        show.Paint(RGB(0, 200, 0));
        canvas->SetPage(2);
        keeper->Check(show.window);  // the poller's report of the turn
        ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
        // Minutes later, back on slide 1 for a while.
        now += 120000;
        show.Paint(RGB(0, 0, 200));
        canvas->SetPage(1);
        for (int check = 0; check < 3; ++check) {
            keeper->Check(show.window);
            ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
            now += 300;
        }
    }
    keeper->ShowEnded();
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    const std::string bytes = test::ReadFileText(Picture(1));
    std::optional<Pixels> picture =
        DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->argb[10 * 400 + 10], 0xFF0000C8u)
        << "the slide under the ink: " << std::hex << picture->argb[10 * 400 + 10];
}

INSTANTIATE_TEST_SUITE_P(ByToolOrClicker, QuickTurnTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("TheToolTurns")
                                               : std::string("AClickerTurns");
                         });

// Windows asks whether the session may end while pictures are being made: it
// is told why the program holds the end up, for as long as the writer has
// work. Wine's ShutdownBlockReasonCreate is a stub that fails, so what shows
// and removes the reason is the seam, recorded here. The stand-in show is
// this thread's window: the writer's picture of it waits until this thread
// answers, which keeps the writer busy for as long as the test wants.
TEST_F(AnnotationKeeperTest, TheEndOfTheSessionSaysWhyItWaitsWhileTheWriterHasWork) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    StandInShow show(RGB(0, 0, 200));
    ASSERT_TRUE(show.window);
    canvas->onInkRests = [&] { keeper->InkRests(show.window); };
    SessionEndSaving saving(*keeper, writer);
    std::vector<std::wstring> calls;
    saving.showReason = [&](HWND window, const wchar_t* reason) {
        EXPECT_EQ(window, canvas->Hwnd());
        calls.push_back(std::wstring(L"show ") + reason);
        return true;
    };
    saving.removeReason = [&](HWND window) {
        EXPECT_EQ(window, canvas->Hwnd());
        calls.push_back(L"remove");
        return true;
    };
    const std::vector<std::wstring> shown{L"show 正在保存批注页面的图片…"};
    const std::vector<std::wstring> shownAndRemoved{shown[0], L"remove"};
    keeper->ShowStarting();
    Stroke(120);  // the slide is being taken

    saving.EndAsked(canvas->Hwnd());
    EXPECT_EQ(calls, shown);
    EXPECT_FALSE(Exists(Picture(1))) << "the test's window held the writer up";
    saving.Check(canvas->Hwnd());
    EXPECT_EQ(calls, shown) << "still writing";
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    EXPECT_TRUE(Exists(Picture(1))) << "the inked page is written as the end is asked";
    saving.Check(canvas->Hwnd());
    EXPECT_EQ(calls, shownAndRemoved);
    saving.Check(canvas->Hwnd());
    saving.EndAsked(canvas->Hwnd());
    EXPECT_EQ(calls, shownAndRemoved) << "nothing to write: no reason";

    // Asked again with new ink; then the end comes before a check saw the work done.
    canvas->SetPage(2);
    Stroke(200);
    saving.EndAsked(canvas->Hwnd());
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    EXPECT_TRUE(saving.Ending(canvas->Hwnd())) << "the writer's thread ended";
    EXPECT_EQ(calls, (std::vector<std::wstring>{shown[0], L"remove", shown[0], L"remove"}));
    EXPECT_TRUE(Exists(Picture(2)));
}

TEST_F(AnnotationKeeperTest, SwitchedOffWritesNothing) {
    ASSERT_TRUE(::CreateDirectoryW(pictures.Child(L"Pictures").c_str(), nullptr));
    keeper->SetEnabled(false);
    keeper->ShowStarting();
    Stroke(100);
    keeper->Check(canvas->Hwnd());
    keeper->ShowEnded();
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(::GetFileAttributesW(pictures.Child(L"Pictures\\Tamber PPT tool").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace tpt
