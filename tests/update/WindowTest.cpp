// The updater window as the user sees it: a screenshot of every phase under
// build/screenshots, checked at the pixels that tell the phases apart, and
// closing by Escape, the close box and 关闭 in every phase.

#include <gtest/gtest.h>

#include <cstdlib>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/Settings.h"
#include "updater/UpdaterLayout.h"
#include "updater/UpdaterWindow.h"

namespace tpt {
namespace {

using namespace test;

// Shift 16 gives red, 8 green and 0 blue, so Channel(0xF8DBDE, 16) is 0xF8, or 248. The result is
// a signed int so that callers can subtract two channels without wrapping below zero.
int Channel(uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// Each channel must be within the tolerance by itself, and the top byte is ignored, so a theme
// colour compares equal with or without alpha. The default is too coarse for the window's pale
// greys: 0xFAFAFC and 0xF3F3F6 differ by only 7, 7 and 6, so checks that must tell title bar, card
// and background apart pass 2 or 3.
bool Near(uint32_t a, uint32_t b, int tolerance = 12) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return false;
    }
    return true;
}

// Right and bottom are exclusive, as is usual for a RECT, and an empty rectangle counts 0.
int Count(const Capture& c, const RECT& r, const std::function<bool(uint32_t)>& pred) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (pred(c.At(x, y)))
                ++n;
        }
    }
    return n;
}

// Every phase gets the same two versions, even UpToDate, where 1.4.2 is still newer than 1.0.0.
// The colour check on the version column therefore tests that the window goes by the phase and not
// by comparing versions.
UpdateStatus StatusFor(UpdatePhase phase, const wchar_t* message) {
    UpdateStatus s;
    s.phase = phase;
    s.message = message;
    s.current = ParseVersion(L"1.0.0");
    s.localRecorded = true;
    s.latest = ParseVersion(L"1.4.2");
    return s;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The updater state and theme colour are shared by the whole process, so both are reset
        // before the window is created and can read them.
        ResetUpdaterState();
        SetThemeColor(kDefaultThemeColor);
        window = CreateUpdaterWindow(::GetModuleHandleW(nullptr), &record);
        // A fatal failure here makes gtest skip the test body but still run TearDown, where
        // IsWindow on the null handle skips the destroy.
        ASSERT_NE(window, nullptr);
        ::ShowWindow(window, SW_SHOW);
        ::SetForegroundWindow(window);
    }
    void TearDown() override {
        // A test may already have closed the window, so the handle is checked first. Messages
        // still queued are then drained so that they don't reach the next test.
        if (::IsWindow(window))
            ::DestroyWindow(window);
        PumpMessages();
        SetThemeColor(kDefaultThemeColor);
    }
    // Shows a status and returns the screen pixels once they have settled.
    Capture Show(const UpdateStatus& status) {
        {
            // The lock is held only for the assignment and is released before the refresh is
            // posted.
            std::lock_guard<std::mutex> lock(Shared().statusLock);
            Shared().status = status;
        }
        ::PostMessageW(window, WM_UPDATER_REFRESH, 0, 0);
        Capture last;
        Capture now;
        WaitUntil(
            [&] {
                ::UpdateWindow(window);
                ::GdiFlush();
                // Two captures in a row must match, so a half-painted frame isn't returned. The
                // first pass compares with an empty capture and can't succeed. After ten seconds
                // the latest capture is returned anyway, and the caller's pixel checks judge it.
                last = now;
                now = CaptureWindow(window);
                return !now.pixels.empty() && now.pixels == last.pixels &&
                       Near(now.At(5, 60), 0xF3F3F6, 2);  // the background is there
            },
            std::chrono::seconds(10));
        return now;
    }
    // Counts theme-coloured pixels along one row of the progress bar, which spans x 34 to 425. A
    // full bar therefore gives 392.
    int FillWidth(const Capture& c) const {
        uint32_t theme = ThemeColor() & 0xFFFFFF;
        return Count(c, RECT{34, 137, 426, 138}, [&](uint32_t p) { return Near(p, theme, 20); });
    }

    // The window gets a pointer to this record and updates its hover field, so the record must
    // outlive the window. As a fixture member it is destroyed only after TearDown.
    UpdaterWindow record;
    HWND window = nullptr;
};

TEST_F(WindowTest, EveryPhaseLooksAsItShould) {
    struct Case {
        const wchar_t* name;
        UpdateStatus status;
        int fill;
    };
    UpdateStatus downloading = StatusFor(UpdatePhase::Downloading, L"正在下载…");
    downloading.received = 3565158;
    downloading.total = 12582912;
    UpdateStatus noLength = StatusFor(UpdatePhase::Downloading, L"正在下载…");
    noLength.received = 777;
    // Built from the defaults and not by StatusFor, so this case also covers a status with no
    // message or versions filled in.
    UpdateStatus checking;
    const Case cases[] = {
        {L"checking", checking, 0},
        {L"uptodate", StatusFor(UpdatePhase::UpToDate, L"已经是最新版本，不用更新"), 392},
        {L"asking", StatusFor(UpdatePhase::Asking, L"发现新版本，要更新吗？"), 0},
        {L"downloading", downloading, static_cast<int>(3565158.0 / 12582912.0 * 392)},
        {L"downloading-nolength", noLength, 137},
        {L"working", StatusFor(UpdatePhase::Working, L"正在替换…"), 392},
        {L"finished", StatusFor(UpdatePhase::Finished, L"更新完成，已重新启动"), 392},
        {L"failed",
         StatusFor(UpdatePhase::Failed, L"下载失败：服务器返回 HTTP 404（文件还没传上去？）"), 0},
    };
    uint32_t theme = ThemeColor() & 0xFFFFFF;
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        Capture shot = Show(c.status);
        // The size checks are fatal because the fixed coordinates below mean nothing in a capture
        // of another size.
        ASSERT_EQ(shot.width, kUpdaterWidth);
        ASSERT_EQ(shot.height, kUpdaterHeight);
        EXPECT_TRUE(SavePng(shot, ScreenshotPath(std::wstring(L"updater-") + c.name)));

        EXPECT_TRUE(Near(shot.At(5, 20), 0xFAFAFC, 2)) << std::hex << shot.At(5, 20);  // title bar
        EXPECT_TRUE(Near(shot.At(30, 126), 0xFFFFFF, 2)) << std::hex << shot.At(30, 126);  // card
        EXPECT_NEAR(FillWidth(shot), c.fill, 3);
        bool asking = c.status.phase == UpdatePhase::Asking;
        // Right button: theme-filled 更新 while asking, else a white 关闭.
        EXPECT_TRUE(Near(shot.At(334, 231), asking ? theme : 0xFFFFFF, 6))
            << std::hex << shot.At(334, 231);
        // Left button only while asking.
        EXPECT_TRUE(Near(shot.At(226, 231), asking ? 0xFFFFFF : 0xF3F3F6, 3))
            << std::hex << shot.At(226, 231);
        // A pixel counts as red when its red channel exceeds both others by more than 60, which
        // leaves out grey and black text. Only the failed phase may have such pixels in the status
        // line.
        int red = Count(shot, RECT{34, 156, 426, 180}, [](uint32_t p) {
            return Channel(p, 16) > Channel(p, 8) + 60 && Channel(p, 16) > Channel(p, 0) + 60;
        });
        if (c.status.phase == UpdatePhase::Failed) {
            EXPECT_GT(red, 20);
        } else {
            EXPECT_EQ(red, 0);
        }
        // Text is drawn in the status line and the version column.
        EXPECT_GT(
            Count(shot, RECT{34, 156, 426, 180}, [](uint32_t p) { return !Near(p, 0xFFFFFF, 30); }),
            20);
        // The wide tolerance of 40 also catches the blended edges of glyphs, since thin text has
        // few pixels in the pure theme colour.
        int themed =
            Count(shot, RECT{154, 96, 426, 120}, [&](uint32_t p) { return Near(p, theme, 40); });
        // The available version (or its dash) is in the theme colour except when up to date.
        if (c.status.phase == UpdatePhase::UpToDate) {
            EXPECT_EQ(themed, 0);
        } else {
            EXPECT_GT(themed, 5);
        }
    }
}

TEST_F(WindowTest, HoverLightsTheCloseBoxAndTheButton) {
    Capture plain = Show(StatusFor(UpdatePhase::Finished, L"更新完成，已重新启动"));
    EXPECT_TRUE(Near(plain.At(415, 8), 0xFAFAFC, 2));
    // The real pointer, so that the leave tracking sees it over the window.
    RECT r{};
    ::GetWindowRect(window, &r);
    ::SetCursorPos(r.left + 434, r.top + 25);
    WaitUntil([&] { return record.hover == HitClose; }, std::chrono::seconds(5));
    // Showing the current status again changes nothing but forces a refresh, so the capture is
    // taken after the hover colour has been painted.
    Capture hot = Show(SnapshotStatus());
    EXPECT_TRUE(Near(hot.At(415, 8), 0xF8DBDE, 8)) << std::hex << hot.At(415, 8);
    EXPECT_TRUE(Near(hot.At(334, 231), 0xFFFFFF, 2));
    ::SetCursorPos(r.left + 380, r.top + 240);
    WaitUntil([&] { return record.hover == HitPrimary; }, std::chrono::seconds(5));
    hot = Show(SnapshotStatus());
    EXPECT_TRUE(Near(hot.At(415, 8), 0xFAFAFC, 2));
    EXPECT_TRUE(Near(hot.At(334, 231), 0xEDEDF2, 2)) << std::hex << hot.At(334, 231);
    ::SetCursorPos(r.left - 40, r.top - 40);
    // The pointer is now outside the window, so hover can clear only if the window notices the
    // pointer leaving.
    WaitUntil([&] { return record.hover == HitNone; }, std::chrono::seconds(5));
    hot = Show(SnapshotStatus());
    EXPECT_TRUE(Near(hot.At(334, 231), 0xFFFFFF, 2));
    EXPECT_TRUE(SavePng(hot, ScreenshotPath(L"updater-finished-after-hover")));
}

TEST_F(WindowTest, UpdateButtonTextFollowsTheThemeBrightness) {
    RECT label{350, 220, 406, 242};
    // Yellow has a channel sum of 510, so only dark label text can fall below 200.
    SetThemeColor(0xFFFFFF00);  // light: dark text
    Capture light = Show(StatusFor(UpdatePhase::Asking, L"发现新版本，要更新吗？"));
    EXPECT_GT(
        Count(light, label,
              [](uint32_t p) { return Channel(p, 0) + Channel(p, 8) + Channel(p, 16) < 200; }),
        5);
    SavePng(light, ScreenshotPath(L"updater-asking-light-theme"));
    SetThemeColor(0xFF202080);  // dark: white text
    Capture dark = Show(StatusFor(UpdatePhase::Asking, L"发现新版本，要更新吗？"));
    EXPECT_GT(Count(dark, label, [](uint32_t p) { return Near(p, 0xFFFFFF, 20); }), 5);
    // The fill 0x202080 sums to 192 and would pass the limit of 200 used above. The limit of 100
    // leaves it out, so a count of 0 means no near-black text.
    EXPECT_EQ(
        Count(dark, label,
              [](uint32_t p) { return Channel(p, 0) + Channel(p, 8) + Channel(p, 16) < 100; }),
        0);
}

TEST_F(WindowTest, TitleBarDragsExceptOnTheCloseBox) {
    RECT r{};
    ::GetWindowRect(window, &r);
    // WM_NCHITTEST carries screen coordinates, hence the window origin is added to each point.
    auto hit = [&](int x, int y) {
        return ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y));
    };
    EXPECT_EQ(hit(10, 10), HTCAPTION);
    // This is the last title bar row, just left of the close box; row 46 below is already client
    // area. The close box itself must answer HTCLIENT, or a press there would start a drag and not
    // arrive as a client click.
    EXPECT_EQ(hit(411, 45), HTCAPTION);
    EXPECT_EQ(hit(420, 20), HTCLIENT);
    EXPECT_EQ(hit(10, 46), HTCLIENT);
}

TEST_F(WindowTest, ClosesInEveryPhase) {
    const UpdatePhase phases[] = {
        UpdatePhase::Checking, UpdatePhase::UpToDate, UpdatePhase::Asking, UpdatePhase::Downloading,
        UpdatePhase::Working,  UpdatePhase::Finished, UpdatePhase::Failed};
    for (int how = 0; how < 4; ++how) {
        for (UpdatePhase phase : phases) {
            SCOPED_TRACE(testing::Message()
                         << "how " << how << " phase " << static_cast<int>(phase));
            // The window is still open on the first pass, and after the one combination that
            // doesn't close it. A fresh window and reset state keep the closing flag and decision
            // of one pass out of the next.
            if (::IsWindow(window))
                ::DestroyWindow(window);
            PumpMessages();
            ResetUpdaterState();
            window = CreateUpdaterWindow(::GetModuleHandleW(nullptr), &record);
            ::ShowWindow(window, SW_SHOW);
            {
                std::lock_guard<std::mutex> lock(Shared().statusLock);
                Shared().status = StatusFor(phase, L"…");
            }
            bool asking = phase == UpdatePhase::Asking;
            switch (how) {
                case 0:
                    ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
                    break;
                case 1:
                    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(434, 25));  // close box
                    break;
                case 2:
                    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(378, 231));  // 关闭 / 更新
                    break;
                case 3:
                    ::PostMessageW(window, WM_CLOSE, 0, 0);
                    break;
            }
            // Of the 28 combinations only the right button while asking keeps the window open,
            // because there it records the update decision.
            bool closes = !(how == 2 && asking);
            if (closes) {
                EXPECT_TRUE(
                    WaitUntil([&] { return !::IsWindow(window); }, std::chrono::seconds(5)));
                EXPECT_TRUE(Shared().closing.load());
            } else {
                PumpMessages();
                EXPECT_TRUE(::IsWindow(window));
                EXPECT_FALSE(Shared().closing.load());
                std::lock_guard<std::mutex> lock(Shared().decisionLock);
                EXPECT_EQ(Shared().decision, DecisionUpdate);
            }
        }
    }
}

TEST_F(WindowTest, SkipAreaAndEnterOnlyActWhileAsking) {
    Show(StatusFor(UpdatePhase::Finished, L"…"));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(270, 230));
    ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    {
        // SendMessageW returns after the window has handled the message, so the decision can be
        // read at once without pumping.
        std::lock_guard<std::mutex> lock(Shared().decisionLock);
        EXPECT_EQ(Shared().decision, DecisionNone);
    }
    EXPECT_TRUE(::IsWindow(window));
    Show(StatusFor(UpdatePhase::Asking, L"…"));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(270, 230));
    {
        // The inner scope releases the mutex before the next message is sent. The handler runs on
        // this same thread, and a std::mutex can't be locked twice by one thread.
        std::lock_guard<std::mutex> lock(Shared().decisionLock);
        EXPECT_EQ(Shared().decision, DecisionSkip);
    }
    ::SendMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    std::lock_guard<std::mutex> lock(Shared().decisionLock);
    // Enter replaces the skip recorded just before, so the latest choice wins while the phase is
    // still Asking.
    EXPECT_EQ(Shared().decision, DecisionUpdate);
}

}  // namespace
}  // namespace tpt
