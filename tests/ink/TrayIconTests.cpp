/*
 * Has MakeTrayIcon draw the icon at 32 px and reads its colour bitmap back through GDI, so that
 * single pixels can be compared. The fixture's Make sets the theme colour, builds the icon and
 * hands it to IconPixels; a failure there comes back as an empty vector, which the tests catch by
 * its size before they index it. The points from TrayIconMarkPoints tell where the mark has to be
 * white, and are checked on their own for position and width.
 */
#include "common/Paint.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "tool/ink/Stroke.h"
#include "tool/icon/TrayIconImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tpt {
namespace {

// The icon's colour image as straight AARRGGBB pixels, top row first.
std::vector<uint32_t> IconPixels(HICON icon, int size) {
    ICONINFO info{};
    // GetIconInfo creates both bitmaps for the caller, who has to delete them, so the mask is
    // owned here too although it is not read.
    if (!::GetIconInfo(icon, &info))
        return {};
    UniqueBitmap color(info.hbmColor);
    UniqueBitmap mask(info.hbmMask);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = size;
    // A negative height asks for the top row first, which At relies on when it computes py * 32 +
    // px.
    header.bmiHeader.biHeight = -size;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    WindowDc screen(nullptr);
    if (!color || ::GetDIBits(screen.get(), color.get(), 0, size, pixels.data(), &header,
                              DIB_RGB_COLORS) != size) {
        return {};
    }
    return pixels;
}

class TrayIcon : public ::testing::Test {
  protected:
    // The theme colour outlives a test, so it is put back for whichever runs next.
    void TearDown() override { SetThemeColor(kDefaultThemeColor); }

    std::vector<uint32_t> Make(uint32_t theme) {
        SetThemeColor(theme);
        UniqueIcon icon(MakeTrayIcon(32));
        EXPECT_TRUE(icon);
        if (!icon)
            return {};
        return IconPixels(icon.get(), 32);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int px, int py) {
        return pixels[static_cast<size_t>(py) * 32 + px];
    }
};

TEST_F(TrayIcon, OpaqueSquareInTheThemeColourEvenWithLowAlpha) {
    // The theme's alpha is 0x40, yet the square has to come out with 0xFF.
    const std::vector<uint32_t> pixels = Make(0x401E90FF);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // Inside the square, away from the mark.
    for (auto [px, py] : {std::pair{26, 26}, {3, 16}, {16, 28}, {28, 16}}) {
        EXPECT_EQ(At(pixels, px, py), 0xFF1E90FFu) << px << "," << py;
    }
    // Outside the rounded corners and the 0.75 px margin.
    for (auto [px, py] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {1, 1}, {30, 30}}) {
        EXPECT_EQ(At(pixels, px, py) >> 24, 0u) << px << "," << py;
    }
}

TEST_F(TrayIcon, WhiteMarkAlongTheCurveInAnyTheme) {
    for (uint32_t theme : {0xFFFF8A1Eu, 0xFF2E7D32u}) {
        SCOPED_TRACE(theme);
        const std::vector<uint32_t> pixels = Make(theme);
        ASSERT_EQ(pixels.size(), 32u * 32u);
        EXPECT_EQ(At(pixels, 26, 26), theme);
        const std::vector<InkPoint> curve = TrayIconMarkPoints(32);
        // Of the 26 points the first four and the last four are left out, which keeps the samples
        // away from the mark's ends. The casts pick the pixel that holds the point.
        for (size_t i = 4; i <= 21; i += 1) {
            const uint32_t p =
                At(pixels, static_cast<int>(curve[i].x), static_cast<int>(curve[i].y));
            EXPECT_EQ(p >> 24, 0xFFu) << i;
            // Blue, green and red may each fall a little short of 0xFF, down to 0xF0.
            for (int shift : {0, 8, 16})
                EXPECT_GE((p >> shift) & 0xFF, 0xF0u) << i;
        }
    }
}

TEST(TrayIconMark, RunsAlongTheCurveAtAlmostConstantWidth) {
    const std::vector<InkPoint> curve = TrayIconMarkPoints(32);
    ASSERT_EQ(curve.size(), 26u);
    EXPECT_FLOAT_EQ(curve.front().x, 8);
    EXPECT_FLOAT_EQ(curve.front().y, 23.5f);
    EXPECT_NEAR(curve.back().x, 24.5f, 1e-4);
    EXPECT_NEAR(curve.back().y, 10, 1e-4);
    const Stroke mark(curve, 0xFFFFFFFF, 4.5f, false, false);
    for (float w : mark.ComputeWidths()) {
        EXPECT_GE(w, 4.33f);
        EXPECT_LE(w, 4.42f);
    }
}

TEST(TrayIconMark, NoIconForNoSize) {
    EXPECT_EQ(MakeTrayIcon(0), nullptr);
}

}  // namespace
}  // namespace tpt
