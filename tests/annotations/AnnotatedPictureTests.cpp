// The annotated picture: ink over the slide, ink alone, PNG both ways.

#include <gtest/gtest.h>

#include "tool/annotations/AnnotatedPicture.h"

namespace tpt {
namespace {

// Opaque, with red 14, green 28 and blue 5A in hex; the blending results below start from these.
constexpr uint32_t kSlide = 0xFF14285A;
constexpr uint32_t kInk = 0xFFFF3B30;
constexpr uint32_t kHalfWhite = 0x80808080;  // white at alpha 128, premultiplied

Pixels Solid(int w, int h, uint32_t argb) {
    return Pixels{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb)};
}

// Pixels lie row by row from the top. There is no range check, so tests assert the size first.
uint32_t At(const Pixels& p, int x, int y) {
    return p.argb[static_cast<size_t>(y) * p.width + x];
}

// Ink over a 4x2 area at (2, 1) of an 8x4 canvas: opaque left half, half-white right half.
PageInk SampleInk() {
    PageInk ink;
    ink.page = 3;
    ink.canvasWidth = 8;
    ink.canvasHeight = 4;
    // Right and bottom are exclusive: 6 - 2 = 4 columns and 3 - 1 = 2 rows, the size of the pixels
    // below.
    ink.area = RECT{2, 1, 6, 3};
    ink.pixels = Solid(4, 2, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            ink.pixels.argb[y * 4 + x] = x < 2 ? kInk : kHalfWhite;
    }
    return ink;
}

TEST(AnnotatedPicture, InkOverTheSlide) {
    const Pixels slide = Solid(8, 4, kSlide);
    const Pixels out = ComposeAnnotatedSlide(&slide, SampleInk());
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 4);
    struct Case {
        int x, y;
        uint32_t expected;
    };
    // Covers far corners, both halves of the ink and the pixels just outside its left and right
    // edges. For red 14 hex, which is 20, the blend is 128 + 20 * 127 / 255 = 138, or 8A.
    const Case cases[] = {
        {0, 0, kSlide},
        {7, 3, kSlide},
        {1, 1, kSlide},
        {2, 1, kInk},
        {3, 2, kInk},
        {6, 1, kSlide},  // the area's right edge is outside it
        // Half white over 14 28 5A: 80 + x * 127 / 255, rounded.
        {4, 1, 0xFF8A94AD},
        {5, 2, 0xFF8A94AD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(out, c.x, c.y), c.expected) << c.x << "," << c.y;
}

// With no slide nothing is blended in, so the half-white ink must keep its premultiplied value
// exactly.
TEST(AnnotatedPicture, InkAloneOnATransparentGround) {
    const Pixels out = ComposeAnnotatedSlide(nullptr, SampleInk());
    ASSERT_EQ(out.width, 8);
    EXPECT_EQ(At(out, 0, 0), 0u);
    EXPECT_EQ(At(out, 2, 1), kInk);
    EXPECT_EQ(At(out, 4, 1), kHalfWhite);
}

// The ink's canvas sets the output size, not the slide. A slide of one colour stays that colour
// when stretched, so exact comparison works.
TEST(AnnotatedPicture, ASlideOfAnotherSizeIsStretched) {
    const Pixels slide = Solid(4, 2, kSlide);
    const Pixels out = ComposeAnnotatedSlide(&slide, SampleInk());
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 4);
    EXPECT_EQ(At(out, 0, 0), kSlide);
    EXPECT_EQ(At(out, 7, 3), kSlide);
    EXPECT_EQ(At(out, 2, 1), kInk);
}

TEST(AnnotatedPicture, ABoardPageIsItsGroundUnderTheInk) {
    // White is checked against a literal; black and green only against BoardGroundColor, so their
    // shades can change without breaking this test.
    struct Case {
        int32_t color;
        uint32_t ground;
    } cases[] = {{BoardColorWhite, 0xFFFFFFFF},
                 {BoardColorBlack, BoardGroundColor(BoardColorBlack)},
                 {BoardColorGreen, BoardGroundColor(BoardColorGreen)}};
    for (const Case& c : cases) {
        const Pixels ground = BoardGroundPixels(BoardLook{c.color, BoardPatternPlain}, 8, 4);
        ASSERT_EQ(ground.width, 8);
        ASSERT_EQ(ground.height, 4);
        const Pixels out = ComposeAnnotatedSlide(&ground, SampleInk());
        EXPECT_EQ(At(out, 0, 0), c.ground) << c.color;
        EXPECT_EQ(At(out, 7, 3), c.ground) << c.color;
        EXPECT_EQ(At(out, 2, 1), kInk) << c.color;
    }
    // Ruled: the lines lie on the ground, the rest is the ground.
    const Pixels ruled = BoardGroundPixels(BoardLook{BoardColorWhite, BoardPatternRuled}, 40, 360);
    // Takes the row from PatternLines, so the test follows a change of spacing as long as the row
    // 8 pixels below stays clear of lines.
    const int line = static_cast<int>(PatternLines(BoardPatternRuled, 40, 360).rows.front());
    EXPECT_NE(At(ruled, 20, line), 0xFFFFFFFFu);
    EXPECT_EQ(At(ruled, 20, line + 8), 0xFFFFFFFFu);
    // A width of zero must give an empty picture.
    EXPECT_TRUE(BoardGroundPixels(BoardLook{}, 0, 10).Empty());
}

TEST(AnnotatedPicture, PngRoundTrip) {
    const Pixels out = ComposeAnnotatedSlide(nullptr, SampleInk());
    const std::vector<uint8_t> png = EncodePng(out);
    // The PNG signature alone takes 8 bytes, so a real picture is longer. This also guards the
    // index reads below.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    std::optional<Pixels> back = DecodePng(png);
    // Stops the test before an empty result is dereferenced.
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 8);
    ASSERT_EQ(back->height, 4);
    EXPECT_EQ(At(*back, 0, 0) >> 24, 0u) << "transparent stays transparent";
    EXPECT_EQ(At(*back, 2, 1), kInk);
    // PNG stores colours that are not premultiplied, so partly transparent ones are converted both
    // ways. Only alpha is compared here, with room for a rounding step of 1.
    EXPECT_NEAR(static_cast<int>(At(*back, 4, 1) >> 24), 0x80, 1);
    // Bytes that are no PNG give an empty result, and an empty picture encodes to no bytes.
    EXPECT_FALSE(DecodePng(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(EncodePng(Pixels{}).empty());
}

}  // namespace
}  // namespace tpt
