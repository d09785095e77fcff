// The kept-ink file's bytes: a document comes back equal, the layout is the
// one the header describes, and every kind of damage is refused with a reason
// rather than read, crashed on or allocated for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "inkstore/SampleInk.h"
#include "tool/inkstore/KeptInkFormat.h"

namespace tpt {
namespace {

// NaN compares false with both ends of a range, so a check that asks "below the least or above the
// most" lets it through, while an infinity is caught. Tests that a bad number is refused therefore
// need both values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Reads the lowest byte first, whatever the machine's own order. The top byte is widened before
// its shift because 0x80 or more moved up by 24 would reach the sign bit of an int. The caller
// keeps at + 3 inside the vector, since the index is not checked.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The low half lies first: bytes 08 07 06 05 04 03 02 01 give 0x0102030405060708.
uint64_t ReadU64(const std::vector<uint8_t>& b, size_t at) {
    return ReadU32(b, at) | (static_cast<uint64_t>(ReadU32(b, at + 4)) << 32);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the bit pattern instead of converting the number, so NaN, infinity and -0.0f reach the
// file unchanged: 1.5f is written as 0x3FC00000.
void PutF32(std::vector<uint8_t>& b, size_t at, float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    PutU32(b, at, u);
}
// A new check value after a change, so that the decoder's other checks are reached.
void Reseal(std::vector<uint8_t>& b) {
    // The check value covers all the bytes before it, the header included, so even a changed
    // version number needs a new one. The vector must hold at least four bytes: with fewer, size()
    // - 4 wraps round to a huge count.
    PutU32(b, b.size() - 4, Crc32(std::span<const uint8_t>(b.data(), b.size() - 4)));
}

// Where the fields of a document's first page and stroke lie.
struct Offsets {
    size_t pageCount, firstPage, firstStroke, pointCount, pressureCount, firstPoint;
    // Computed from the document, not read from the bytes, so the places stay right for a copy
    // whose counts have been damaged. They hold while nothing before them is inserted or removed.
    // The stroke offsets mean something only if the first page has a stroke.
    explicit Offsets(const KeptInk& ink) {
        // 20 bytes of header (magic 8, version 4, payload length 8), two strings with a 4-byte
        // length before each, then 24 bytes of fixed fields. A name of 9 units and a title of 3
        // give 20 + 4 + 18 + 4 + 6 + 24 = 76.
        pageCount = 20 + 4 + 2 * ink.fullName.size() + 4 + 2 * ink.title.size() + 24;
        firstPage = pageCount + 4;
        // A page begins with its binding (1 byte), key (4) and stroke count (4).
        firstStroke = firstPage + 9;
        // Before the point count come color (4 bytes), width (4), flags (1) and profile (1).
        pointCount = firstStroke + 10;
        pressureCount = firstStroke + 14;
        // Both counts stand before the points, so a stroke without points still takes 18 bytes.
        firstPoint = firstStroke + 18;
    }
};

TEST(KeptInkFormat, ADocumentComesBackEqual) {
    KeptInk ink = test::SampleInk(4, 5, 7);
    // A negative zero and the smallest number above zero: a text conversion or a flush of tiny
    // values to zero would lose them.
    ink.pages[1].strokes[2].points[0] = {-0.0f, std::numeric_limits<float>::denorm_min()};
    ink.pages[1].strokes[2].points[1] = {1e6f, -1e-30f};  // the edges of the range kept
    ink.pages[1].strokes[2].points[2] = {-1e6f, 1e6f};
    ink.pages[1].strokes[2].width = 1e4f;
    ink.pages[2].strokes.clear();  // a page whose ink was erased keeps its place
    // Keys are signed. -5 is stored as 0xFFFFFFFB and must come back negative.
    ink.pages[3].key = -5;
    ink.pages[0].strokes[0].pressures.front() = 0.0f;
    ink.pages[0].strokes[0].pressures.back() = 1.0f;
    ink.pages[0].strokes[1].color = 0x00FFFFFFu;
    ink.pages[0].strokes[1].taperStart = true;
    ink.pages[0].strokes[1].taperEnd = true;
    // The top bit is set and the two halves differ, so a value cut to 32 bits, read as signed or
    // put together in the wrong order shows.
    ink.savedAt = 0xFEDCBA9876543210ull;
    ink.lastSlideId = -1;
    std::wstring why;
    const std::vector<uint8_t> bytes = EncodeKeptInk(ink, &why);
    ASSERT_FALSE(bytes.empty()) << test::Narrow(why);
    const std::optional<KeptInk> back = DecodeKeptInk(bytes, &why);
    ASSERT_TRUE(back) << test::Narrow(why);
    EXPECT_TRUE(*back == ink);
    // Float comparison takes -0.0f and 0.0f for equal, so a lost sign could pass the comparison
    // above. The bytes differ in the sign bit and would show it.
    EXPECT_EQ(EncodeKeptInk(*back), bytes) << "the same document gives the same bytes";

    // The smallest file: 20 bytes of header, two string lengths of zero, 24 bytes of fixed fields,
    // a page count of zero and the check value, 60 bytes in all.
    const KeptInk empty;
    const std::optional<KeptInk> emptyBack = DecodeKeptInk(EncodeKeptInk(empty));
    ASSERT_TRUE(emptyBack);
    EXPECT_TRUE(*emptyBack == empty);
}

// The board's pages came with version 2; the files of version 1 read as before.
TEST(KeptInkFormat, BoardPagesAndFilesOfTheFirstVersion) {
    KeptInk ink = test::SampleInk(3, 2, 4);
    ink.pages[2].binding = SlideBinding::Board;
    // Two pages may share a number when their bindings differ. With the same binding this document
    // would be refused as two pages on the same slide.
    ink.pages[2].key = ink.pages[1].key;  // a board page beside the slide of the same number
    ink.pages[1].binding = SlideBinding::Position;
    std::wstring why;
    const std::vector<uint8_t> bytes = EncodeKeptInk(ink, &why);
    ASSERT_FALSE(bytes.empty()) << test::Narrow(why);
    const std::optional<KeptInk> back = DecodeKeptInk(bytes, &why);
    ASSERT_TRUE(back) << test::Narrow(why);
    EXPECT_TRUE(*back == ink);

    // A file the first version wrote: the same bytes with version 1 and no board page.
    KeptInk old = test::SampleInk(3, 2, 4);
    std::vector<uint8_t> first = EncodeKeptInk(old);
    ASSERT_FALSE(first.empty());
    // The version stands at byte 8, right after the magic. The encoder writes 2, so the old file
    // is made by hand, and Reseal must follow because the check value covers this field too.
    PutU32(first, 8, 1);
    Reseal(first);
    const std::optional<KeptInk> oldBack = DecodeKeptInk(first, &why);
    ASSERT_TRUE(oldBack) << test::Narrow(why);
    EXPECT_TRUE(*oldBack == old);
}

TEST(KeptInkFormat, TheBytesAreLaidOutAsDocumented) {
    KeptInk ink;
    ink.fullName = L"C:\\a.pptx";
    // Lengths count UTF-16 units, not characters: this title has two characters and a length of 3.
    ink.title = L"a\U0001F4CA";  // a surrogate pair: two code units
    ink.slideCount = 12;
    ink.aspect = 1.5f;
    ink.lastPosition = 3;
    ink.lastSlideId = 260;
    ink.savedAt = 0x0102030405060708ull;
    KeptStroke stroke;
    stroke.points = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    stroke.pressures = {0.25f, 0.5f};
    // Four different bytes, so that a wrong byte order cannot give the same number.
    stroke.color = 0xFF112233u;
    stroke.width = 6.0f;
    stroke.taperEnd = true;
    stroke.profile = 1;
    ink.pages.push_back(KeptPage{SlideBinding::SlideId, 260, {stroke}});
    const std::vector<uint8_t> b = EncodeKeptInk(ink);
    const std::string magic(b.begin(), b.begin() + 8);
    EXPECT_EQ(magic, std::string("TPTINK\r\n"));
    EXPECT_EQ(ReadU32(b, 8), 2u) << "format version";
    // In order: name, title, slide count, aspect, last position, last slide ID, time saved, page
    // count, page head, then the one stroke. The sum is 69 + 42 = 111, and the file is 20 + 111 +
    // 4 = 135 bytes long.
    const size_t payload = 4 + 2 * 9 + 4 + 2 * 3 + 4 + 4 + 4 + 4 + 8 + 4 + (1 + 4 + 4) +
                           (4 + 4 + 1 + 1 + 4 + 4 + 2 * 8 + 2 * 4);
    EXPECT_EQ(ReadU64(b, 12), payload);
    ASSERT_EQ(b.size(), 20 + payload + 4);
    EXPECT_EQ(ReadU32(b, 20), 9u) << "fullName's length in UTF-16 units";
    EXPECT_EQ(b[24], 'C');
    EXPECT_EQ(b[25], 0);
    // The name's length ends at byte 24 and its 9 units take 18 bytes, so the title's length is at
    // 42 and its first unit at 46.
    const size_t title = 24 + 18;
    EXPECT_EQ(ReadU32(b, title), 3u);
    // The "a" takes the two bytes at title + 4, so the surrogate pair begins at title + 6.
    EXPECT_EQ(b[title + 6] | (b[title + 7] << 8), 0xD83D) << "UTF-16LE, high surrogate first";
    const Offsets at(ink);
    EXPECT_EQ(ReadU32(b, at.pageCount - 24), 12u) << "slide count";
    EXPECT_EQ(ReadU32(b, at.pageCount - 20), 0x3FC00000u) << "aspect 1.5 as binary32";
    EXPECT_EQ(ReadU32(b, at.pageCount - 16), 3u);
    EXPECT_EQ(ReadU32(b, at.pageCount - 12), 260u);
    EXPECT_EQ(ReadU64(b, at.pageCount - 8), 0x0102030405060708ull);
    EXPECT_EQ(ReadU32(b, at.pageCount), 1u);
    EXPECT_EQ(b[at.firstPage], 1) << "SlideId";
    EXPECT_EQ(ReadU32(b, at.firstPage + 1), 260u);
    EXPECT_EQ(ReadU32(b, at.firstPage + 5), 1u);
    EXPECT_EQ(ReadU32(b, at.firstStroke), 0xFF112233u);
    EXPECT_EQ(ReadU32(b, at.firstStroke + 4), 0x40C00000u) << "width 6";
    EXPECT_EQ(b[at.firstStroke + 8], 2) << "flags: taperEnd alone";
    EXPECT_EQ(b[at.firstStroke + 9], 1) << "profile";
    EXPECT_EQ(ReadU32(b, at.pointCount), 2u);
    EXPECT_EQ(ReadU32(b, at.pressureCount), 2u);
    EXPECT_EQ(ReadU32(b, at.firstPoint), 0x3F800000u) << "x 1";
    EXPECT_EQ(ReadU32(b, at.firstPoint + 4), 0x40000000u) << "y 2";
    // Two points of 8 bytes come first, so the pressures begin 16 bytes after the first point;
    // 0x3E800000 is 0.25.
    EXPECT_EQ(ReadU32(b, at.firstPoint + 16), 0x3E800000u) << "pressures after the points";
    EXPECT_EQ(ReadU32(b, b.size() - 4), Crc32(std::span<const uint8_t>(b.data(), b.size() - 4)));
}

TEST(KeptInkFormat, CrcIsZlibs) {
    const std::string text = "123456789";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    EXPECT_EQ(Crc32(bytes), 0xCBF43926u) << "the check value of the standard";
    // The value for "1234" is handed in as the start for "56789". The result must equal that of
    // the whole text, so a caller may feed the bytes in pieces.
    EXPECT_EQ(Crc32(bytes.subspan(4), Crc32(bytes.first(4))), 0xCBF43926u) << "continued";
    EXPECT_EQ(Crc32({}), 0u);
    // Eight bytes at a time gives what one at a time gives, at every length and alignment.
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    // Lengths around the eight-byte step: 7 never fills one, 8 fills one exactly, 9 leaves one
    // byte over, 64 leaves none, and 999 is 124 steps with 7 over.
    for (size_t length : {size_t{7}, size_t{8}, size_t{9}, size_t{64}, size_t{999}}) {
        // Starting at index 1 moves the data off the buffer's own alignment. The longest part,
        // 999, then ends exactly at the buffer's 1000 bytes.
        const std::span<const uint8_t> part = std::span<const uint8_t>(data).subspan(1, length);
        uint32_t single = 0;
        for (size_t i = 0; i < part.size(); ++i)
            single = Crc32(part.subspan(i, 1), single);
        EXPECT_EQ(Crc32(part), single) << length;
    }
}

// A file made from a good one by one change, the reason it must be refused for.
struct Damage {
    const char* name;
    // Gets a fresh copy of the good file and the offsets of the undamaged document. A change past
    // the header has to end with Reseal, or the check value is refused first and the intended
    // reason is not reached.
    std::function<void(std::vector<uint8_t>&, const Offsets&)> change;
    const wchar_t* reason;  // a part of the reason given
};

const std::vector<Damage>& Damages() {
    // Built on the first call and kept, so the reference returned stays valid. The entries without
    // Reseal aim at the outer checks and fix their order too: a wrong length must be named before
    // the check value that no longer matches.
    static const std::vector<Damage> damages = {
        {"flipped payload byte", [](auto& b, auto&) { b[b.size() / 2] ^= 0x10; }, L"check value"},
        {"flipped check byte", [](auto& b, auto&) { b.back() ^= 0x01; }, L"check value"},
        {"flipped length byte", [](auto& b, auto&) { b[12] ^= 0x01; }, L"payload of"},
        {"empty", [](auto& b, auto&) { b.clear(); }, L"TPTINK"},
        {"cut in the magic", [](auto& b, auto&) { b.resize(5); }, L"TPTINK"},
        {"cut in the version", [](auto& b, auto&) { b.resize(10); }, L"header"},
        {"cut in the length", [](auto& b, auto&) { b.resize(16); }, L"header"},
        {"header alone", [](auto& b, auto&) { b.resize(20); }, L"payload of"},
        {"cut in the middle", [](auto& b, auto&) { b.resize(b.size() / 2); }, L"payload of"},
        {"last byte missing", [](auto& b, auto&) { b.pop_back(); }, L"payload of"},
        {"a byte too many", [](auto& b, auto&) { b.push_back(0); }, L"payload of"},
        {"wrong magic", [](auto& b, auto&) { b[0] = 'X'; }, L"TPTINK"},
        {"text-mode copy", [](auto& b, auto&) { b.erase(b.begin() + 6); }, L"TPTINK"},
        {"version 3",
         [](auto& b, auto&) {
             PutU32(b, 8, 3);
             Reseal(b);
         },
         L"format version 3"},
        {"a board page in a version 1 file",
         [](auto& b, const Offsets& at) {
             // Binding 3 is good in version 2, so the allowed values depend on the version read
             // from the header.
             PutU32(b, 8, 1);
             b[at.firstPage] = 3;
             Reseal(b);
         },
         L"binding is 3, not 1 or 2"},
        {"version 0",
         [](auto& b, auto&) {
             PutU32(b, 8, 0);
             Reseal(b);
         },
         L"format version 0"},
        {"huge name length",
         [](auto& b, auto&) {
             // The name's length is the first field of the payload. 0x7FFFFFFF units would be
             // 4294967294 bytes, so the length has to be held against what is left before any room
             // is made for it.
             PutU32(b, 20, 0x7FFFFFFF);
             Reseal(b);
         },
         L"ends inside its document"},
        {"huge page count",
         [](auto& b, const Offsets& at) {
             PutU32(b, at.pageCount, 0xFFFFFFFF);
             Reseal(b);
         },
         L"page count 4294967295"},
        {"huge stroke count",
         [](auto& b, const Offsets& at) {
             // A stroke takes at least 18 bytes, and 268435456 times 18 is 4831838208, more than
             // 32 bits hold. Worked out in 32 bits it would wrap to 536870912.
             PutU32(b, at.firstPage + 5, 0x10000000);
             Reseal(b);
         },
         L"stroke count 268435456"},
        {"huge point count",
         [](auto& b, const Offsets& at) {
             // Both counts are changed alike, so that they still agree and the size of the point
             // count is what is wrong.
             PutU32(b, at.pointCount, 0xFFFFFFFF);
             PutU32(b, at.pressureCount, 0xFFFFFFFF);
             Reseal(b);
         },
         L"point count 4294967295"},
        {"pressures not one per point",
         [](auto& b, const Offsets& at) {
             PutU32(b, at.pressureCount, ReadU32(b, at.pointCount) - 1);
             Reseal(b);
         },
         L"pressures for"},
        {"NaN coordinate",
         [](auto& b, const Offsets& at) {
             PutF32(b, at.firstPoint, kNaN);
             Reseal(b);
         },
         L"not finite"},
        {"infinite coordinate",
         [](auto& b, const Offsets& at) {
             PutF32(b, at.firstPoint + 4, -kInf);
             Reseal(b);
         },
         L"not finite"},
        {"unknown binding",
         [](auto& b, const Offsets& at) {
             b[at.firstPage] = 4;
             Reseal(b);
         },
         L"binding is 4"},
        {"unknown flags",
         [](auto& b, const Offsets& at) {
             // Sets one more bit and leaves the stroke's own flags, so the unknown bit alone is
             // the cause.
             b[at.firstStroke + 8] |= 0x80;
             Reseal(b);
         },
         L"unknown flags"},
        {"unknown profile",
         [](auto& b, const Offsets& at) {
             b[at.firstStroke + 9] = 7;
             Reseal(b);
         },
         L"profile is 7"},
        {"NaN width",
         [](auto& b, const Offsets& at) {
             PutF32(b, at.firstStroke + 4, kNaN);
             Reseal(b);
         },
         L"width"},
        {"NaN aspect",
         [](auto& b, const Offsets& at) {
             PutF32(b, at.pageCount - 20, kNaN);
             Reseal(b);
         },
         L"aspect"},
        {"two pages on one slide",
         [](auto& b, const Offsets& at) {
             // The first page (slide ID 256) is tied to the second one's position 2.
             b[at.firstPage] = 2;
             PutU32(b, at.firstPage + 1, 2);
             Reseal(b);
         },
         L"same slide"},
        {"payload cut short, length and check matching",
         [](auto& b, const Offsets& at) {
             // Cuts right after the first stroke's color. Behind the page count 9 + 4 = 13 bytes
             // are left, while three pages need at least 27, so the count is refused before a page
             // is read.
             b.resize(at.firstStroke + 4);
             // The length is taken before the four check bytes are added, as it counts the payload
             // alone. Writing the low half is enough, because the high half of so small a length
             // is zero already.
             PutU32(b, 12, static_cast<uint32_t>(b.size() - 20));
             b.resize(b.size() + 4);
             Reseal(b);
         },
         L"page count 3 does not fit"},
    };
    return damages;
}

TEST(KeptInkFormat, DamagedBytesAreRefusedWithTheirReason) {
    const KeptInk ink = test::SampleInk();
    const std::vector<uint8_t> good = EncodeKeptInk(ink);
    // Shows that the untouched file reads, so that each refusal below comes from its own change.
    ASSERT_TRUE(DecodeKeptInk(good));
    const Offsets at(ink);
    for (const Damage& damage : Damages()) {
        std::vector<uint8_t> bytes = good;
        damage.change(bytes, at);
        std::wstring why;
        EXPECT_FALSE(DecodeKeptInk(bytes, &why)) << damage.name;
        // Being refused is not enough: a file turned away by an earlier check would leave the one
        // meant here untested.
        EXPECT_NE(why.find(damage.reason), std::wstring::npos)
            << damage.name << ": " << test::Narrow(why);
    }
}

// Values no drawing makes (a point far off any slide, a width of 3e38) would give
// strokes whose bounds and outlines overflow: such a file is damaged, and a document
// holding them is not written. The edges of the range are kept.
TEST(KeptInkFormat, PointsAndWidthsOutsideThePlausibleRangeAreRefused) {
    // The next float above the limit. Near 1e6 floats lie 0.0625 apart, so this is 1000000.0625;
    // near 1e4 the step is about 0.001.
    const float justOver = std::nextafter(1e6f, kInf);
    const float widthJustOver = std::nextafter(1e4f, kInf);
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        float x, y, width;
        bool kept;
    };
    const Case cases[] = {
        {"ordinary", 100, 200, 5, true},
        {"x at +1e6", 1e6f, 0, 5, true},
        {"x at -1e6", -1e6f, 0, 5, true},
        {"y at +1e6", 0, 1e6f, 5, true},
        {"y at -1e6", 0, -1e6f, 5, true},
        {"width 0", 0, 0, 0, true},
        {"width 1e4", 0, 0, 1e4f, true},
        {"x just past +1e6", justOver, 0, 5, false},
        {"x just past -1e6", -justOver, 0, 5, false},
        {"y just past +1e6", 0, justOver, 5, false},
        {"y just past -1e6", 0, -justOver, 5, false},
        {"x of 3e38", huge, 0, 5, false},
        {"y of -3e38", 0, -huge, 5, false},
        {"width just past 1e4", 0, 0, widthJustOver, false},
        {"width of 3e38", 0, 0, huge, false},
        {"infinite width", 0, 0, kInf, false},
        {"NaN y", 0, kNaN, 5, false},
    };
    const KeptInk ink = test::SampleInk();
    const std::vector<uint8_t> good = EncodeKeptInk(ink);
    const Offsets at(ink);
    // A row has one value out of range at most. Rows with a bad coordinate keep width 5 and rows
    // with a bad width use another one, because the expected reason is chosen by that 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As read: the first stroke's first point and width changed in a good file.
        std::vector<uint8_t> bytes = good;
        PutF32(bytes, at.firstPoint, c.x);
        PutF32(bytes, at.firstPoint + 4, c.y);
        PutF32(bytes, at.firstStroke + 4, c.width);
        Reseal(bytes);
        std::wstring why;
        const std::optional<KeptInk> read = DecodeKeptInk(bytes, &why);
        EXPECT_EQ(read.has_value(), c.kept) << test::Narrow(why);
        if (!c.kept) {
            EXPECT_NE(why.find(c.width == 5 ? L"point" : L"width"), std::wstring::npos)
                << test::Narrow(why);
        }
        // As written: the same document is written exactly when it would read.
        KeptInk changed = ink;
        changed.pages[0].strokes[0].points[0] = {c.x, c.y};
        changed.pages[0].strokes[0].width = c.width;
        // The stroke's own check must draw the line where reading and writing draw it; an empty
        // text means nothing is wrong.
        EXPECT_EQ(KeptStrokeFault(changed.pages[0].strokes[0]).empty(), c.kept);
        const std::vector<uint8_t> written = EncodeKeptInk(changed, &why);
        EXPECT_EQ(written.empty(), !c.kept) << test::Narrow(why);
        if (c.kept) {
            // The encoder must give the very bytes patched by hand above, check value included,
            // which also confirms the offsets used for the patch.
            EXPECT_EQ(written, bytes);
        }
    }
}

TEST(KeptInkFormat, MoreThanTheLimitIsRefusedUnread) {
    std::vector<uint8_t> huge(kMaxKeptInkFileBytes + 1, 0);
    const std::vector<uint8_t> good = EncodeKeptInk(test::SampleInk());
    // With a good file at the front the magic and version are right. Had the contents been looked
    // at, the reason would be the payload's length, so this one shows that the size is checked
    // first.
    std::copy(good.begin(), good.end(), huge.begin());
    std::wstring why;
    EXPECT_FALSE(DecodeKeptInk(huge, &why));
    EXPECT_NE(why.find(L"more than 67108864"), std::wstring::npos) << test::Narrow(why);
}

TEST(KeptInkFormat, ADocumentThatWouldNotReadIsNotWritten) {
    struct Case {
        const char* name;
        std::function<void(KeptInk&)> change;
        const wchar_t* reason;
    };
    const Case cases[] = {
        {"NaN x", [](KeptInk& k) { k.pages[1].strokes[1].points[2].x = kNaN; }, L"not finite"},
        {"infinite y", [](KeptInk& k) { k.pages[0].strokes[3].points[0].y = kInf; }, L"not finite"},
        {"pressures not one per point",
         [](KeptInk& k) { k.pages[2].strokes[0].pressures.pop_back(); }, L"pressures for"},
        {"pressure above 1", [](KeptInk& k) { k.pages[2].strokes[0].pressures[1] = 1.5f; },
         L"0..1"},
        {"unknown binding", [](KeptInk& k) { k.pages[1].binding = static_cast<SlideBinding>(4); },
         L"binding is 4"},
        {"unknown profile", [](KeptInk& k) { k.pages[0].strokes[0].profile = 2; }, L"profile is 2"},
        {"negative width", [](KeptInk& k) { k.pages[0].strokes[0].width = -1; }, L"width"},
        {"two pages on one slide", [](KeptInk& k) { k.pages[2].key = k.pages[1].key; },
         L"same slide"},
        {"negative slide count", [](KeptInk& k) { k.slideCount = -1; }, L"slide count"},
        {"NaN aspect", [](KeptInk& k) { k.aspect = kNaN; }, L"aspect"},
        {"negative last position", [](KeptInk& k) { k.lastPosition = -3; }, L"last position"},
    };
    for (const Case& c : cases) {
        // A new sample for each row, so that one row's change cannot cause the next one's refusal.
        KeptInk ink = test::SampleInk();
        c.change(ink);
        std::wstring why;
        // An empty vector is the encoder's sign of refusal. It cannot be mistaken for a file,
        // since even a document without pages has bytes.
        EXPECT_TRUE(EncodeKeptInk(ink, &why).empty()) << c.name;
        EXPECT_NE(why.find(c.reason), std::wstring::npos) << c.name << ": " << test::Narrow(why);
    }
}

TEST(KeptInkFormat, ADocumentLargerThanTheLimitIsNotWritten) {
    // 9 million points of 8 bytes: more than 64 MiB.
    KeptInk ink;
    KeptStroke stroke;
    // 9437184 points take 75497472 bytes, against a limit of 67108864. The limit thus has to be
    // applied to the document's own size, whatever the number of pages and strokes: here there is
    // one of each.
    stroke.points.assign(9u << 20, KeptPoint{1, 2});
    ink.pages.push_back(KeptPage{SlideBinding::Position, 1, {std::move(stroke)}});
    std::wstring why;
    EXPECT_TRUE(EncodeKeptInk(ink, &why).empty());
    EXPECT_NE(why.find(L"more than 67108864"), std::wstring::npos) << test::Narrow(why);
}

}  // namespace
}  // namespace tpt
