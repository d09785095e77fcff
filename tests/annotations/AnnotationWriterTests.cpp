// The writer's thread: the pictures land in the user's Pictures folder (moved
// to a folder of the test's own, as Windows moves it), with the slide taken from the fake show
// under the ink, or the ink alone; a write that cannot be done is reported with its pages.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <thread>

#include "common/Log.h"
#include "common/WinHandles.h"
#include "support/FakeShow.h"
#include "support/PicturesFolder.h"
#include "support/Screenshot.h"
#include "support/TestPaths.h"
#include "support/Wait.h"
#include "tool/annotations/AnnotationFiles.h"
#include "tool/annotations/AnnotationNames.h"
#include "tool/annotations/AnnotationWriter.h"
#include "tool/annotations/SlideCapture.h"

namespace tpt {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kSlideBackground = 0xFF14285A;
constexpr uint32_t kInk = 0xFF34C759;

// A Pictures folder of the test's own for the scope; made, or left missing.
class TestProfile {
  public:
    explicit TestProfile(bool withPictures)
        : profile(L"tpt-profile"), override(profile.Child(L"Pictures")) {
        if (withPictures)
            ::CreateDirectoryW(profile.Child(L"Pictures").c_str(), nullptr);
    }
    std::wstring Pictures() const { return profile.Child(L"Pictures"); }
    std::wstring PicturePath(const std::wstring& folder, int page) const {
        return profile.Child(L"Pictures\\Tamber PPT tool\\" + folder + L"\\" + PageFileName(page));
    }

  private:
    test::TempFolder profile;
    test::PicturesFolderOverride override;
};

// A green block at (100, 80)-(160, 120) of the canvas.
PageInk BlockInk(int page, int width, int height) {
    PageInk ink;
    ink.page = page;
    ink.canvasWidth = width;
    ink.canvasHeight = height;
    ink.area = RECT{100, 80, 160, 120};
    ink.pixels = Pixels{60, 40, std::vector<uint32_t>(60 * 40, kInk)};
    return ink;
}

std::optional<Pixels> ReadPicture(const std::wstring& path) {
    const std::string bytes = test::ReadFileText(path);
    return DecodePng(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

uint32_t At(const Pixels& p, int x, int y) {
    return p.argb[static_cast<size_t>(y) * p.width + x];
}

bool WaitIdle(const AnnotationWriter& writer) {
    return test::WaitUntil([&] { return writer.Idle(); }, 20s);
}

TEST(AnnotationWriter, FolderUnderTheUsersPictures) {
    TestProfile profile(true);
    std::wstring path;
    ASSERT_EQ(AnnotationsFolder(path), 0u);
    EXPECT_EQ(path, profile.Pictures() + L"\\Tamber PPT tool");
    EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(AnnotationWriter, InkAloneWithoutASlide) {
    TestProfile profile(true);
    AnnotationWriter writer;
    bool failed = false;
    writer.onWriteFailed = [&failed] { failed = true; };
    writer.Start();
    writer.Write(L"2026-12-21 09.30 放映", {BlockInk(4, 320, 200)});
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_FALSE(failed);
    std::optional<Pixels> picture = ReadPicture(profile.PicturePath(L"2026-12-21 09.30 放映", 4));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 200);
    EXPECT_EQ(At(*picture, 120, 100), kInk);
    EXPECT_EQ(At(*picture, 10, 10), 0u) << "transparent where there is no ink";
    writer.Stop();
}

TEST(AnnotationWriter, TheSlideUnderTheInk) {
    TestProfile profile(true);
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    RECT rect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // The slide is on the screen before it is taken.
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            const test::ScreenImage screen = test::CaptureScreen(&rect);
            return test::ColorDistance(screen.At(rect.left + 20, rect.top + 20), kSlideBackground) <
                   12;
        },
        10s));

    AnnotationWriter writer;
    writer.Start();
    writer.TakeSlide(show->Window(), 1, false);
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.TakeSlideReports(), (std::vector<SlideReport>{{1, SlideOutcome::Kept}}));
    // Asked for, then turned before it was taken: that picture could be either slide.
    writer.TakeSlide(show->Window(), 2, false);
    writer.PageTurned(false);
    // Asked for just before the tool turns the page: taken all the same.
    writer.TakeSlide(show->Window(), 3, true);
    writer.PageTurned(false);
    writer.Write(L"show", {BlockInk(1, width, height), BlockInk(2, width, height),
                           BlockInk(3, width, height)});
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.TakeSlideReports(),
              (std::vector<SlideReport>{{2, SlideOutcome::Overtaken}, {3, SlideOutcome::Kept}}))
        << "the page whose picture was not kept is told";

    std::optional<Pixels> first = ReadPicture(profile.PicturePath(L"show", 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, width);
    EXPECT_EQ(first->height, height);
    EXPECT_EQ(At(*first, 120, 100), kInk);
    EXPECT_LT(test::ColorDistance(At(*first, 20, 20), kSlideBackground), 12)
        << std::hex << At(*first, 20, 20);
    std::optional<Pixels> second = ReadPicture(profile.PicturePath(L"show", 2));
    ASSERT_TRUE(second);
    EXPECT_EQ(At(*second, 120, 100), kInk);
    EXPECT_EQ(At(*second, 20, 20), 0u) << "a slide taken across a turn is not used";
    std::optional<Pixels> third = ReadPicture(profile.PicturePath(L"show", 3));
    ASSERT_TRUE(third);
    EXPECT_LT(test::ColorDistance(At(*third, 20, 20), kSlideBackground), 12);

    // A new show: the old slides are not put under its ink.
    writer.ForgetSlides();
    writer.Write(L"next", {BlockInk(1, width, height)});
    ASSERT_TRUE(WaitIdle(writer));
    std::optional<Pixels> next = ReadPicture(profile.PicturePath(L"next", 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(At(*next, 20, 20), 0u);
    writer.Stop();
    show->End();
}

// The same presentation shown twice within a minute: both shows' folders have
// one name, and the second must not replace the first one's pictures.
TEST(AnnotationWriter, AShowAgainWithinTheMinuteKeepsTheEarlierShowsPictures) {
    TestProfile profile(true);
    const std::wstring name = L"2026-12-21 09.30 Deck";
    constexpr uint32_t kOtherInk = 0xFFFF3B30;
    PageInk secondShowsInk = BlockInk(1, 320, 200);
    std::fill(secondShowsInk.pixels.argb.begin(), secondShowsInk.pixels.argb.end(), kOtherInk);

    AnnotationWriter writer;
    writer.Start();
    writer.Write(name, {BlockInk(1, 320, 200)});
    writer.Write(name, {BlockInk(2, 320, 200)});  // the same show writes again
    writer.ForgetSlides();                        // the next show
    writer.Write(name, {secondShowsInk});
    writer.Write(name, {BlockInk(3, 320, 200)});
    ASSERT_TRUE(WaitIdle(writer));

    std::optional<Pixels> first = ReadPicture(profile.PicturePath(name, 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(At(*first, 120, 100), kInk) << "the first show's page was replaced";
    EXPECT_TRUE(ReadPicture(profile.PicturePath(name, 2))) << "a show's later write went elsewhere";
    std::optional<Pixels> again = ReadPicture(profile.PicturePath(name + L" (2)", 1));
    ASSERT_TRUE(again);
    EXPECT_EQ(At(*again, 120, 100), kOtherInk);
    EXPECT_TRUE(ReadPicture(profile.PicturePath(name + L" (2)", 3)));
    EXPECT_FALSE(ReadPicture(profile.PicturePath(name, 3)));

    // A folder of that name made before this run (a show of the same minute
    // before a restart) is another show's too.
    writer.ForgetSlides();
    writer.Write(name, {BlockInk(4, 320, 200)});
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_TRUE(ReadPicture(profile.PicturePath(name + L" (3)", 4)));
    writer.Stop();
}

// White pixels in the middle of a picture, where the fake draws the slide's
// number: "1" has far fewer than "2".
int NumberPixels(const Pixels& p) {
    int white = 0;
    for (int y = p.height / 2 - 200; y < p.height / 2 + 200; y += 2) {
        for (int x = p.width / 2 - 200; x < p.width / 2 + 200; x += 2)
            white += test::ColorDistance(At(p, x, y), 0xFFFFFFFF) < 60 ? 1 : 0;
    }
    return white;
}

// The presenter's own turn (a clicker) is learnt late: a picture taken just
// before the program learnt of it may show the next slide, so the page keeps
// the one it had before.
TEST(AnnotationWriter, ATurnLearntLateDropsThePicturesJustTaken) {
    TestProfile profile(true);
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    RECT rect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const RECT middle{rect.left + width / 2 - 200, rect.top + height / 2 - 200,
                      rect.left + width / 2 + 200, rect.top + height / 2 + 200};
    auto numberShown = [&](int slide) {
        return test::WaitUntil(
            [&] {
                const test::ScreenImage screen = test::CaptureScreen(&middle);
                int white = 0;
                for (uint32_t p : screen.pixels)
                    white += test::ColorDistance(p, 0xFFFFFFFF) < 60 ? 1 : 0;
                return show->Slide() == slide && white > 0;
            },
            10s);
    };
    ASSERT_TRUE(numberShown(1));

    std::atomic<uint64_t> now{10000};
    AnnotationWriter writer;
    writer.SetClock([&now] { return now.load(); });
    writer.Start();
    // Page 1 taken while slide 1 shows; long after, taken again, but the
    // presenter has turned to slide 2 and the program does not know yet.
    writer.TakeSlide(show->Window(), 1, false);
    ASSERT_TRUE(WaitIdle(writer));
    now = 20000;
    ::PostMessageW(show->Window(), WM_KEYDOWN, VK_NEXT, 0);
    ASSERT_TRUE(numberShown(2));
    writer.TakeSlide(show->Window(), 1, false);
    ASSERT_TRUE(WaitIdle(writer));
    now = 20000 + AnnotationWriter::kLateTurnMs - 100;
    writer.PageTurned(true);
    // Page 2 taken now is safe from that turn; one learnt later again drops it.
    writer.TakeSlide(show->Window(), 2, false);
    ASSERT_TRUE(WaitIdle(writer));
    now = now + 100;
    writer.PageTurned(true);
    writer.Write(L"late", {BlockInk(1, width, height), BlockInk(2, width, height)});
    ASSERT_TRUE(WaitIdle(writer));

    std::optional<Pixels> first = ReadPicture(profile.PicturePath(L"late", 1));
    ASSERT_TRUE(first);
    std::optional<Pixels> second = ReadPicture(profile.PicturePath(L"late", 2));
    ASSERT_TRUE(second);
    EXPECT_LT(test::ColorDistance(At(*first, 20, 20), kSlideBackground), 12);
    EXPECT_EQ(At(*second, 20, 20), 0u) << "no picture of page 2 from before the late turn";
    // Taken alone, each slide's number for comparison.
    std::optional<Pixels> two = SlideCapture::Take(show->Window());
    ASSERT_TRUE(two);
    ::PostMessageW(show->Window(), WM_KEYDOWN, VK_PRIOR, 0);
    ASSERT_TRUE(numberShown(1));
    std::optional<Pixels> one = SlideCapture::Take(show->Window());
    ASSERT_TRUE(one);
    ASSERT_NE(NumberPixels(*one), NumberPixels(*two));
    EXPECT_EQ(NumberPixels(*first), NumberPixels(*one)) << "page 1 shows slide 1, not slide 2";
    writer.Stop();
    show->End();
}

// A long show of large slides: one picture per page is held. The one a page
// had before it was taken again is held only while a late turn may still
// drop the new one, and not at all behind a picture taken before the tool's
// own turn (which is never dropped).
TEST(AnnotationWriter, OnePicturePerPageIsHeld) {
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    std::atomic<uint64_t> now{10000};
    AnnotationWriter writer;
    writer.SetClock([&now] { return now.load(); });
    writer.Start();
    writer.TakeSlide(show->Window(), 1, false);
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.HeldSlides(), 1u);
    now = 20000;
    writer.TakeSlide(show->Window(), 1, false);
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.HeldSlides(), 2u) << "a late turn may still drop the new one";
    now = 20000 + AnnotationWriter::kLateTurnMs;
    writer.TakeSlide(show->Window(), 2, false);
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.HeldSlides(), 2u) << "pages 1 and 2, one each";
    now = 40000;
    writer.TakeSlide(show->Window(), 2, true);
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.HeldSlides(), 2u) << "taken before the tool's turn: nothing kept behind it";
    now = 50000;
    writer.TakeSlide(show->Window(), 1, false);
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.HeldSlides(), 3u);
    now = 50000 + AnnotationWriter::kLateTurnMs;
    EXPECT_TRUE(test::WaitUntil([&] { return writer.HeldSlides() == 2u; }, 10s))
        << "without further work, the older one goes a while later";
    writer.Stop();
    show->End();
}

// A picture still being made (a 4K slide takes a while to encode) when a late
// turn is learnt may show either slide: it is not kept. The writer's clock
// holds the thread where it reads the time, and the turn is learnt meanwhile.
TEST(AnnotationWriter, APictureUnderWayWhenALateTurnIsLearntIsNotKept) {
    TestProfile profile(true);
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    RECT rect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;

    const std::thread::id testThread = std::this_thread::get_id();
    std::atomic<uint64_t> now{20000};
    std::atomic<bool> hold{true}, held{false};
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release);
    AnnotationWriter writer;
    writer.SetClock([&] {
        if (std::this_thread::get_id() != testThread && hold.exchange(false)) {
            held = true;
            ::WaitForSingleObject(release.get(), 20000);
        }
        return now.load();
    });
    writer.Start();
    writer.TakeSlide(show->Window(), 1, false);
    EXPECT_TRUE(test::WaitUntil([&] { return held.load(); }, 20s));
    now = 20500;
    writer.PageTurned(true);
    now = 20600;
    ::SetEvent(release.get());
    writer.Write(L"under way", {BlockInk(1, width, height)});
    ASSERT_TRUE(WaitIdle(writer));
    std::optional<Pixels> picture = ReadPicture(profile.PicturePath(L"under way", 1));
    ASSERT_TRUE(picture);
    EXPECT_EQ(At(*picture, 20, 20), 0u) << "a slide that may be the next one was kept";
    writer.Stop();
    show->End();
}

// A window of this thread: the writer's picture of it waits until the test
// pumps its messages, which keeps the writer busy for as long as the test wants.
class OwnWindow {
  public:
    OwnWindow()
        : window(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150,
                                   nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr)) {}
    ~OwnWindow() { ::DestroyWindow(window); }
    HWND window;
};

// The presenter turns right after the ink rests: the picture asked for as
// the pointer let go is still waiting, and is asked again before the turn.
// It is taken once, as the slide before the turn; a picture under way across
// the turn is reported lost, never dropped unsaid.
TEST(AnnotationWriter, APictureAskedAgainBeforeATurnIsTakenOnceAndEveryPictureIsAnswered) {
    TestProfile profile(true);
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    RECT rect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    OwnWindow busy;
    ASSERT_TRUE(busy.window);

    AnnotationWriter writer;
    writer.Start();
    writer.TakeSlide(busy.window, 5, false);  // under way until the test pumps
    writer.TakeSlide(show->Window(), 4, false);
    writer.TakeSlide(show->Window(), 4, true);
    writer.PageTurned(false);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    EXPECT_EQ(writer.TakeSlideReports(),
              (std::vector<SlideReport>{{5, SlideOutcome::Overtaken}, {4, SlideOutcome::Kept}}));
    writer.Write(L"quick", {BlockInk(4, width, height)});
    ASSERT_TRUE(WaitIdle(writer));
    std::optional<Pixels> picture = ReadPicture(profile.PicturePath(L"quick", 4));
    ASSERT_TRUE(picture);
    EXPECT_LT(test::ColorDistance(At(*picture, 20, 20), kSlideBackground), 12)
        << "the slide under the ink: " << std::hex << At(*picture, 20, 20);

    // Asked again while it is being taken: the picture begun before the turn is kept.
    writer.TakeSlide(busy.window, 7, false);
    // Under way once the writer's message waits for this thread.
    ASSERT_TRUE(test::WaitUntil(
        [] { return (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }, 10s));
    writer.TakeSlide(busy.window, 7, true);
    writer.PageTurned(false);
    ASSERT_TRUE(test::PumpUntil([&] { return writer.Idle(); }, 20s));
    EXPECT_EQ(writer.TakeSlideReports(), (std::vector<SlideReport>{{7, SlideOutcome::Kept}}));

    // A window that is gone gives no picture: said too.
    HWND gone = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ::DestroyWindow(gone);
    writer.TakeSlide(gone, 6, false);
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(writer.TakeSlideReports(), (std::vector<SlideReport>{{6, SlideOutcome::Failed}}));
    writer.Stop();
    show->End();
}

TEST(AnnotationWriter, NoPicturesFolderIsReportedWithItsPages) {
    TestProfile profile(false);
    AnnotationWriter writer;
    std::atomic<int> reports{0};
    writer.onWriteFailed = [&reports] { ++reports; };
    writer.Start();
    writer.Write(L"x", {BlockInk(2, 320, 200), BlockInk(5, 320, 200)});
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_EQ(reports.load(), 1) << "one report for the whole write";
    const WriteFailure failure = writer.TakeFailure();
    EXPECT_NE(failure.error, 0u);
    EXPECT_EQ(failure.pages, (std::vector<int>{2, 5}));
    EXPECT_TRUE(writer.TakeFailure().pages.empty()) << "taken once";
    writer.Stop();
}

// A Pictures folder that cannot be written, and then can: the pages that
// failed are held, composed, and written on a later try without being given
// again: after a while, with the next write or as the writer ends; a page
// still not written then is said lost in the log.
TEST(AnnotationWriter, FailedPagesAreWrittenOnALaterTry) {
    enum class Then { AfterAWhile, WithTheNextWrite, AsItEnds, Never };
    const struct {
        const char* name;
        Then then;
    } cases[] = {{"after a while", Then::AfterAWhile},
                 {"with the next write", Then::WithTheNextWrite},
                 {"as the writer ends", Then::AsItEnds},
                 {"never", Then::Never}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestProfile profile(false);
        test::TempFolder logs(L"tpt-writer-log");
        Log::OpenAt(logs.Child(L"log.txt"), 1 << 20);
        AnnotationWriter writer;
        std::atomic<int> reports{0};
        writer.onWriteFailed = [&reports] { ++reports; };
        writer.SetRetryDelay(c.then == Then::AfterAWhile ? 300 : 600000);
        writer.Start();
        writer.Write(L"later", {BlockInk(2, 320, 200)});
        ASSERT_TRUE(WaitIdle(writer));
        EXPECT_EQ(writer.TakeFailure().pages, (std::vector<int>{2}));
        const std::wstring page2 = profile.PicturePath(L"later", 2);
        if (c.then != Then::Never) {
            ASSERT_TRUE(::CreateDirectoryW(profile.Pictures().c_str(), nullptr));
        }
        switch (c.then) {
            case Then::AfterAWhile:
                EXPECT_TRUE(test::WaitUntil([&] { return ReadPicture(page2).has_value(); }, 20s));
                break;
            case Then::WithTheNextWrite:
                writer.Write(L"later", {BlockInk(3, 320, 200)});
                ASSERT_TRUE(WaitIdle(writer));
                EXPECT_TRUE(ReadPicture(page2));
                EXPECT_TRUE(ReadPicture(profile.PicturePath(L"later", 3)));
                break;
            case Then::AsItEnds:
            case Then::Never:
                EXPECT_FALSE(ReadPicture(page2)) << "not tried before its time";
                EXPECT_TRUE(writer.Stop());
                EXPECT_EQ(ReadPicture(page2).has_value(), c.then == Then::AsItEnds);
                break;
        }
        if (std::optional<Pixels> picture = ReadPicture(page2)) {
            EXPECT_EQ(At(*picture, 120, 100), kInk);
        }
        writer.Stop();
        EXPECT_EQ(reports.load(), 1) << "the later tries report nothing more";
        Log::OpenAt(L"", 0);
        const std::string log = test::ReadFileText(logs.Child(L"log.txt"));
        EXPECT_EQ(log.find("annotated page lost") != std::string::npos, c.then == Then::Never)
            << log;
    }
}

// A Pictures folder deep enough that a picture's path passes MAX_PATH (a
// redirected profile, OneDrive) with a long presentation title: the pictures
// are written all the same. Wine opens such paths even without the "\\?\"
// form, so this shows the long form working end to end; which paths get it
// is a table of its own (KeptInkPaths.LongPathFormTable).
TEST(AnnotationWriter, ADeepPicturesFolderHoldsThePictures) {
    test::TempFolder root(L"tpt-deep");
    std::vector<std::wstring> levels;
    std::wstring deep = root.Path();
    while (deep.size() < MAX_PATH - 60) {
        deep += L"\\" + std::wstring(30, L'd');
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
        levels.push_back(deep);
    }
    const std::wstring name = L"2026-12-21 09.30 " + std::wstring(90, L'T');
    const std::wstring picture =
        L"\\\\?\\" + deep + L"\\Tamber PPT tool\\" + name + L"\\" + PageFileName(1);
    ASSERT_GT(picture.size(), static_cast<size_t>(MAX_PATH) + 4);
    {
        test::PicturesFolderOverride override(deep);
        AnnotationWriter writer;
        writer.Start();
        writer.Write(name, {BlockInk(1, 320, 200)});
        ASSERT_TRUE(WaitIdle(writer));
        EXPECT_TRUE(writer.TakeFailure().pages.empty());
        writer.Stop();
        std::optional<Pixels> written = ReadPicture(picture);
        ASSERT_TRUE(written) << "no picture at a path of " << picture.size() << " characters";
        EXPECT_EQ(At(*written, 120, 100), kInk);
    }
    // What the test made, removed the long way: the usual removal stops at MAX_PATH.
    ::DeleteFileW(picture.c_str());
    ::RemoveDirectoryW((L"\\\\?\\" + deep + L"\\Tamber PPT tool\\" + name).c_str());
    ::RemoveDirectoryW((L"\\\\?\\" + deep + L"\\Tamber PPT tool").c_str());
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        EXPECT_TRUE(::RemoveDirectoryW((L"\\\\?\\" + *it).c_str()));
}

TEST(AnnotationWriter, StopFinishesWhatIsQueued) {
    TestProfile profile(true);
    AnnotationWriter writer;
    writer.Start();
    for (int page = 1; page <= 3; ++page)
        writer.Write(L"queued", {BlockInk(page, 640, 400)});
    EXPECT_TRUE(writer.Stop()) << "the thread ended";
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(ReadPicture(profile.PicturePath(L"queued", page))) << page;
    writer.Write(L"late", {BlockInk(1, 640, 400)});
    EXPECT_TRUE(writer.Idle()) << "nothing is taken after Stop";
}

// Pages are written while the show goes on: a slide's picture asked for just
// before a turn is taken at once, not after the pages given before it are
// composed and encoded (a second and more for large pages of photographs).
TEST(AnnotationWriter, APictureIsNotTakenBehindPagesBeingWritten) {
    TestProfile profile(true);
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    // Ink over the whole of a large canvas in colours that do not compress:
    // some seconds of encoding under Wine.
    auto noisyPage = [](int page) {
        constexpr int kWidth = 2560, kHeight = 1440;
        PageInk ink;
        ink.page = page;
        ink.canvasWidth = kWidth;
        ink.canvasHeight = kHeight;
        ink.area = RECT{0, 0, kWidth, kHeight};
        ink.pixels.width = kWidth;
        ink.pixels.height = kHeight;
        ink.pixels.argb.resize(static_cast<size_t>(kWidth) * kHeight);
        uint32_t seed = static_cast<uint32_t>(page) * 2654435761u;
        for (uint32_t& p : ink.pixels.argb) {
            seed = seed * 1664525u + 1013904223u;
            p = 0xFF000000u | (seed >> 8);
        }
        return ink;
    };
    AnnotationWriter writer;
    writer.Start();
    writer.Write(L"busy", {noisyPage(1)});
    writer.TakeSlide(show->Window(), 9, true);
    std::vector<SlideReport> reports;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            for (const SlideReport& r : writer.TakeSlideReports())
                reports.push_back(r);
            return !reports.empty();
        },
        20s));
    const bool writing = !writer.Idle();
    EXPECT_EQ(reports, (std::vector<SlideReport>{{9, SlideOutcome::Kept}}));
    EXPECT_TRUE(writing) << "the picture waited until every page was written";
    ASSERT_TRUE(WaitIdle(writer));
    EXPECT_TRUE(ReadPicture(profile.PicturePath(L"busy", 1)));
    writer.Stop();
    show->End();
}

// A window of a thread of the test's that stops reading its messages until
// answer is set (a show that hangs); print: it reads them, but hangs in the
// middle of drawing its picture (it stops answering once it was asked).
class HungWindow {
  public:
    explicit HungWindow(bool print) {
        answer.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        over.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread = std::thread([this, print] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &HungWindow::Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"TptHungShow";
            ::RegisterClassExW(&wc);
            HWND own = ::CreateWindowExW(0, wc.lpszClassName, L"hung show", WS_POPUP | WS_VISIBLE,
                                         0, 0, 200, 150, nullptr, nullptr, wc.hInstance, nullptr);
            ::SetWindowLongPtrW(own, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(answer.get()));
            window = own;
            if (!print)
                ::WaitForSingleObject(answer.get(), INFINITE);
            HANDLE wait = over.get();
            while (::MsgWaitForMultipleObjects(1, &wait, FALSE, INFINITE, QS_ALLINPUT) !=
                   WAIT_OBJECT_0)
                test::PumpMessages();
            ::DestroyWindow(own);
        });
        test::WaitUntil([&] { return window.load() != nullptr; }, std::chrono::seconds(10));
    }
    ~HungWindow() {
        ::SetEvent(answer.get());
        ::SetEvent(over.get());
        thread.join();
    }
    void Answer() { ::SetEvent(answer.get()); }
    std::atomic<HWND> window{nullptr};

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PRINT || message == WM_PRINTCLIENT) {
            ::WaitForSingleObject(
                reinterpret_cast<HANDLE>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA)), INFINITE);
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    UniqueHandle answer, over;
    std::thread thread;
};

// A show that stops answering: its slide is not waited for. The page's ink
// is written on the plain ground, the log says why, and the other pages'
// pictures are taken and written meanwhile.
TEST(AnnotationWriter, AShowThatDoesNotAnswerIsNotWaitedFor) {
    TestProfile profile(true);
    test::TempFolder logs(L"tpt-writer-log");
    Log::OpenAt(logs.Child(L"log.txt"), 1 << 20);
    std::wstring error;
    auto show = test::FakeShow::Start({}, &error);
    ASSERT_TRUE(show) << test::Narrow(error);
    RECT rect{};
    ASSERT_TRUE(::GetWindowRect(show->Window(), &rect));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HungWindow hung(false);
    ASSERT_TRUE(hung.window.load());

    AnnotationWriter writer;
    writer.Start();
    writer.TakeSlide(hung.window, 1, false);
    writer.TakeSlide(show->Window(), 2, false);
    writer.Write(L"hung", {BlockInk(1, width, height), BlockInk(2, width, height)});
    EXPECT_TRUE(WaitIdle(writer)) << "the writer waits for the hung show";
    EXPECT_EQ(writer.TakeSlideReports(),
              (std::vector<SlideReport>{{1, SlideOutcome::GivenUp}, {2, SlideOutcome::Kept}}));
    std::optional<Pixels> first = ReadPicture(profile.PicturePath(L"hung", 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(At(*first, 120, 100), kInk);
    EXPECT_EQ(At(*first, 20, 20), 0u) << "the ink on the plain ground";
    std::optional<Pixels> second = ReadPicture(profile.PicturePath(L"hung", 2));
    ASSERT_TRUE(second);
    EXPECT_LT(test::ColorDistance(At(*second, 20, 20), kSlideBackground), 12);
    Log::OpenAt(L"", 0);
    const std::string log = test::ReadFileText(logs.Child(L"log.txt"));
    EXPECT_NE(log.find("slide picture given up: the show did not answer"), std::string::npos)
        << log;
    EXPECT_TRUE(writer.Stop(5000));
    show->End();
}

// A show that stops answering while its picture is being drawn (after it
// answered the writer's first question): the writer's PrintWindow waits for
// it. Stop cannot end the thread then and says so.
TEST(AnnotationWriter, StopSaysWhenItLeavesTheThreadRunning) {
    HungWindow show(true);
    ASSERT_TRUE(show.window.load());

    AnnotationWriter writer;
    writer.Start();
    writer.TakeSlide(show.window, 1, false);
    EXPECT_FALSE(writer.Stop(300)) << "the thread waits for the show";
    EXPECT_FALSE(writer.Stop(0)) << "asked again, it still runs";
    show.Answer();
    EXPECT_TRUE(test::WaitUntil([&] { return writer.Stop(0); }, 20s))
        << "once the show answers, the thread ends and Stop says so";
}

}  // namespace
}  // namespace tpt
