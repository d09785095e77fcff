// Geometry and texts of the updater window.

#include <gtest/gtest.h>

#include "updater/UpdaterLayout.h"

namespace tpt {
namespace {

TEST(FormatSize, KilobytesRoundUpAndMegabytesHaveOneDecimal) {
    // 1025 bytes become 2 KB because a started kilobyte counts as a whole one. 1048575 is one byte
    // short of a megabyte, so it stays in the smaller unit as 1024 KB. 3565158 / 1048576 is just
    // under 3.4, so cutting off the digits instead of rounding would show 3.3 MB.
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {{0, L"0 KB"},          {1, L"1 KB"},         {1024, L"1 KB"},
                 {1025, L"2 KB"},       {1536, L"2 KB"},      {1048575, L"1024 KB"},
                 {1048576, L"1.0 MB"},  {3565158, L"3.4 MB"}, {12582912, L"12.0 MB"},
                 {52428800, L"50.0 MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

// The message and both versions keep their defaults. A total of 0 means that the length is
// unknown.
UpdateStatus StatusOf(UpdatePhase phase, uint64_t received = 0, uint64_t total = 0) {
    UpdateStatus s;
    s.phase = phase;
    s.received = received;
    s.total = total;
    return s;
}

TEST(ProgressFill, FollowsPhaseAndCounts) {
    // The counts matter only while downloading: Asking with 5 of 10 and Failed with 10 of 10 both
    // stay at 0. The full width is 392, and fractions are cut off, so 999 of 1000 gives 391.6 and
    // draws 391. The bar is therefore full only when all bytes have arrived.
    const struct {
        UpdatePhase phase;
        uint64_t received, total;
        int width;
    } cases[] = {
        {UpdatePhase::Checking, 0, 0, 0},
        {UpdatePhase::Asking, 5, 10, 0},
        {UpdatePhase::Failed, 10, 10, 0},
        {UpdatePhase::UpToDate, 0, 0, 392},
        {UpdatePhase::Working, 0, 0, 392},
        {UpdatePhase::Finished, 0, 0, 392},
        {UpdatePhase::Downloading, 0, 0, 137},      // no Content-Length: fixed partial bar
        {UpdatePhase::Downloading, 12345, 0, 137},  //
        {UpdatePhase::Downloading, 0, 1000, 0},     // nothing yet
        {UpdatePhase::Downloading, 1, 1000, 0},     // 0.392 px is not drawn
        {UpdatePhase::Downloading, 3, 1000, 1},     // 1.176 px truncated to 1
        {UpdatePhase::Downloading, 500, 1000, 196},
        {UpdatePhase::Downloading, 999, 1000, 391},
        {UpdatePhase::Downloading, 1000, 1000, 392},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressFillWidth(StatusOf(c.phase, c.received, c.total)), c.width)
            << static_cast<int>(c.phase) << " " << c.received << "/" << c.total;
    }
}

TEST(HitAt, AreasPerPhase) {
    const UpdatePhase all[] = {
        UpdatePhase::Checking, UpdatePhase::UpToDate, UpdatePhase::Asking, UpdatePhase::Downloading,
        UpdatePhase::Working,  UpdatePhase::Finished, UpdatePhase::Failed};
    for (UpdatePhase phase : all) {
        // The skip button exists only while asking, and in other phases its area hits nothing. The
        // close and primary areas answer in every phase.
        bool asking = phase == UpdatePhase::Asking;
        SCOPED_TRACE(static_cast<int>(phase));
        EXPECT_EQ(HitAt(412, 4, phase), HitClose);
        EXPECT_EQ(HitAt(455, 45, phase), HitClose);
        EXPECT_EQ(HitAt(456, 20, phase), HitNone);  // right edge is outside
        EXPECT_EQ(HitAt(430, 46, phase), HitNone);  // bottom edge is outside
        EXPECT_EQ(HitAt(411, 20, phase), HitNone);
        // The primary area spans x 330 to 425 and y 212 to 249. Left and top edges belong to an
        // area, right and bottom edges do not.
        EXPECT_EQ(HitAt(330, 212, phase), HitPrimary);
        EXPECT_EQ(HitAt(425, 249, phase), HitPrimary);
        EXPECT_EQ(HitAt(426, 230, phase), HitNone);
        EXPECT_EQ(HitAt(222, 212, phase), asking ? HitSkip : HitNone);
        EXPECT_EQ(HitAt(317, 249, phase), asking ? HitSkip : HitNone);
        EXPECT_EQ(HitAt(318, 230, phase), HitNone);  // the gap between the buttons
        EXPECT_EQ(HitAt(200, 100, phase), HitNone);
    }
}

TEST(HitAt, InvalidatedAreasAreGrownByFour) {
    RECT r = HitInvalidateRect(HitPrimary);
    // The button's area of 330, 212, 426, 250 moves out by 4 on each side, which gives 326, 208,
    // 430, 254.
    EXPECT_EQ(r.left, 326);
    EXPECT_EQ(r.top, 208);
    EXPECT_EQ(r.right, 430);
    EXPECT_EQ(r.bottom, 254);
    r = HitInvalidateRect(HitClose);
    EXPECT_EQ(r.left, 408);
    EXPECT_EQ(r.top, 0);
    r = HitInvalidateRect(HitNone);
    EXPECT_TRUE(r.left == r.right && r.top == r.bottom);
}

TEST(StatusLine, DownloadCountsReplaceTheMessageOnlyWithATotal) {
    UpdateStatus s = StatusOf(UpdatePhase::Downloading, 3565158, 12582912);
    s.message = L"正在下载…";
    EXPECT_EQ(StatusLineText(s), L"正在下载… 3.4 MB / 12.0 MB");
    // Each step removes one of the two conditions for showing counts: first the total, then the
    // Downloading phase. A failure message thus stays whole even when counts are left over.
    s.total = 0;
    EXPECT_EQ(StatusLineText(s), L"正在下载…");
    s.phase = UpdatePhase::Failed;
    s.total = 100;
    s.message = L"下载失败：x";
    EXPECT_EQ(StatusLineText(s), L"下载失败：x");
}

TEST(VersionTexts, MissingRecordsHaveTheirOwnWords) {
    // A fresh status has neither a local record nor an offered version.
    UpdateStatus s;
    EXPECT_EQ(InstalledVersionText(s), L"未记录（按 0.0.0 算）");
    EXPECT_EQ(AvailableVersionText(s), L"—");
    // Components are read as numbers, so the V and the zero of 01 vanish while 1.10 keeps its last
    // zero. Text after the first line is not part of the version. ParseVersion does not touch
    // localRecorded, so it is set by hand.
    s.current = ParseVersion(L"V01.2");
    s.localRecorded = true;
    s.latest = ParseVersion(L"1.10\nsha256 00");
    EXPECT_EQ(InstalledVersionText(s), L"1.2");
    EXPECT_EQ(AvailableVersionText(s), L"1.10");
}

}  // namespace
}  // namespace tpt
