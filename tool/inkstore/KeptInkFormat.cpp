/*
 * Turns a KeptInk document into the bytes of a kept-ink file and back. Encoding checks the
 * document, works out the exact file size, fills a buffer of that size through Writer, then
 * patches in the payload length and appends the CRC. Decoding settles size, magic, version, length
 * and CRC first, and only then lets Decoder walk the payload through Reader. Both directions call
 * CheckDocument, DuplicatePages, KnownBinding and KeptStrokeFault, so a new rule placed there
 * holds for writing and reading alike. No state survives a call; a failure comes back as an empty
 * result and a text.
 */
#include "tool/inkstore/KeptInkFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace tpt {
namespace {

constexpr size_t kStringCountBytes = 4;
// The fewest bytes a page and a stroke take: what a count is checked against.
constexpr size_t kMinPageBytes = 1 + 4 + 4;
// Color, width, flags, profile and the two counts: 18 bytes for a stroke without points. Points
// and pressures come on top.
constexpr size_t kMinStrokeBytes = 4 + 4 + 1 + 1 + 4 + 4;
constexpr size_t kPointBytes = 8;
constexpr size_t kPressureBytes = 4;
constexpr uint8_t kTaperStartBit = 1;
constexpr uint8_t kTaperEndBit = 2;
constexpr uint8_t kLastProfile = 1;

// Eight tables: the CRC taken eight bytes at a time ("slicing by 8").
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
// tables[0][n] is the CRC step for the single byte n; tables[t][n] is the step for n followed by t
// zero bytes. kCrc is constexpr, so the tables exist before any code runs and need no lock.
constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    // A second loop because the lookup on the right can hit any of the 256 entries of tables[0],
    // which must all be there first.
    for (uint32_t n = 0; n < 256; ++n) {
        for (size_t t = 1; t < 8; ++t)
            tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFFu];
    }
    return tables;
}
constexpr CrcTables kCrc = MakeCrcTables();

bool Finite(float value) noexcept {
    return std::isfinite(value);
}

// Lets callers report a reason without testing for null: with no why the text is simply dropped.
void Say(std::wstring* why, std::wstring text) {
    if (why)
        *why = std::move(text);
}

// Fills a buffer of the size the document needs; a field past its end is not
// written and makes the whole a failure.
class Writer {
  public:
    // The buffer gets its full size here and never grows; pos_ moves through it.
    explicit Writer(size_t size) : bytes_(size) {}
    void U8(uint8_t v) {
        if (uint8_t* at = Take(1))
            *at = v;
    }
    void U32(uint32_t v) {
        if (uint8_t* at = Take(4))
            Put(at, v);
    }
    void U64(uint64_t v) {
        if (uint8_t* at = Take(8)) {
            Put(at, static_cast<uint32_t>(v));
            Put(at + 4, static_cast<uint32_t>(v >> 32));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // The count is in UTF-16 units, so a surrogate pair counts as 2. Each wchar_t is cut to 16
    // bits, which is its whole width on Windows.
    void Str(const std::wstring& s) {
        U32(static_cast<uint32_t>(s.size()));
        uint8_t* at = Take(2 * s.size());
        if (!at)
            return;
        for (wchar_t c : s) {
            const auto unit = static_cast<uint16_t>(c);
            *at++ = static_cast<uint8_t>(unit);
            *at++ = static_cast<uint8_t>(unit >> 8);
        }
    }
    void Raw(const uint8_t* data, size_t size) {
        if (uint8_t* at = Take(size))
            std::memcpy(at, data, size);
    }
    // Writes v at offset (a field written before).
    void PatchU64(size_t offset, uint64_t v) {
        // Bypasses Take: the position stays where it is and nothing checks the range, so offset +
        // 8 must lie within the buffer.
        Put(bytes_.data() + offset, static_cast<uint32_t>(v));
        Put(bytes_.data() + offset + 4, static_cast<uint32_t>(v >> 32));
    }
    size_t Size() const { return pos_; }
    // Everything written, and exactly the size given.
    bool Whole() const { return !overflow_ && pos_ == bytes_.size(); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

  private:
    // Shifts instead of copying memory, so the file is little-endian whatever the machine's byte
    // order.
    static void Put(uint8_t* at, uint32_t v) {
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
        at[2] = static_cast<uint8_t>(v >> 16);
        at[3] = static_cast<uint8_t>(v >> 24);
    }
    // Hands out the next n bytes, or null when they do not fit. pos_ never exceeds the buffer's
    // size, so the subtraction cannot wrap. Once a field has failed, every later one fails too,
    // even a smaller one that would fit; otherwise fields could land at shifted offsets.
    uint8_t* Take(size_t n) {
        if (overflow_ || n > bytes_.size() - pos_) {
            overflow_ = true;
            return nullptr;
        }
        uint8_t* at = bytes_.data() + pos_;
        pos_ += n;
        return at;
    }

    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    bool overflow_ = false;
};

// Reads little-endian values from bytes it does not own, so they must outlive it. Each read tests
// Left first; one that fails returns false and leaves both the position and the output as they
// were.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Left() const { return bytes_.size() - pos_; }
    size_t Offset() const { return pos_; }
    bool U8(uint8_t& v) {
        if (Left() < 1)
            return false;
        v = bytes_[pos_++];
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(bytes_[pos_++]) << (8 * i);
        return true;
    }
    bool U64(uint64_t& v) {
        if (Left() < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(bytes_[pos_++]) << (8 * i);
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u = 0;
        if (!U32(u))
            return false;
        // Takes the bits as two's complement: FF FF FF FF gives -1.
        v = static_cast<int32_t>(u);
        return true;
    }
    bool F32(float& v) {
        uint32_t u = 0;
        if (!U32(u))
            return false;
        v = std::bit_cast<float>(u);
        return true;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

}  // namespace

// Reports the first fault it meets, in the order width, profile, pressure count, points,
// pressures. A stroke with no points and no pressures passes.
std::wstring KeptStrokeFault(const KeptStroke& stroke) {
    // Written so that NaN fails each test.
    if (!(stroke.width >= 0 && stroke.width <= kMaxKeptInkWidth))
        return L"a stroke's width is not a number from 0 to 10000";
    if (stroke.profile > kLastProfile)
        return L"a stroke's profile is " + std::to_wstring(stroke.profile) + L", not 0 or 1";
    // Pressures are all or nothing: none, or one for each point.
    if (!stroke.pressures.empty() && stroke.pressures.size() != stroke.points.size())
        return L"a stroke has " + std::to_wstring(stroke.pressures.size()) + L" pressures for " +
               std::to_wstring(stroke.points.size()) + L" points";
    for (const KeptPoint& p : stroke.points) {
        if (!(std::fabs(p.x) <= kMaxKeptInkCoordinate && std::fabs(p.y) <= kMaxKeptInkCoordinate))
            return L"a point is not finite or lies more than 1000000 units off the slide's corner";
    }
    for (float pressure : stroke.pressures) {
        if (!Finite(pressure) || pressure < 0 || pressure > 1)
            return L"a pressure is outside 0..1";
    }
    return {};
}

namespace {

// What is wrong with a value of the document, empty when nothing is.
std::wstring CheckDocument(const KeptInk& ink) {
    if (ink.slideCount < 0)
        return L"the slide count is negative";
    if (!Finite(ink.aspect) || ink.aspect < 0)
        return L"the aspect is not a finite number of at least 0";
    if (ink.lastPosition < 0)
        return L"the last position is negative";
    return {};
}

// The bindings a version of the format knows.
bool KnownBinding(uint8_t value, uint32_t version = kKeptInkFormatVersion) {
    return value == static_cast<uint8_t>(SlideBinding::SlideId) ||
           value == static_cast<uint8_t>(SlideBinding::Position) ||
           (version >= 2 && value == static_cast<uint8_t>(SlideBinding::Board));
}

std::wstring KnownBindingsText(uint32_t version) {
    return version >= 2 ? L"1, 2 or 3" : L"1 or 2";
}

// Two pages tied to the same slide: the second would have no place to go.
bool DuplicatePages(const std::vector<KeptPage>& pages) {
    std::vector<std::pair<uint8_t, int32_t>> keys;
    keys.reserve(pages.size());
    for (const KeptPage& page : pages)
        keys.emplace_back(static_cast<uint8_t>(page.binding), page.key);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// The file's size in bytes, to the byte.
size_t FileSize(const KeptInk& ink) {
    constexpr size_t kFixedFields = 4 + 4 + 4 + 4 + 8 + 4;  // slideCount .. page count
    size_t size = kKeptInkHeaderBytes + kKeptInkCheckBytes + 2 * kStringCountBytes + kFixedFields;
    size += 2 * (ink.fullName.size() + ink.title.size());
    for (const KeptPage& page : ink.pages) {
        size += kMinPageBytes;
        for (const KeptStroke& stroke : page.strokes)
            size += kMinStrokeBytes + stroke.points.size() * kPointBytes +
                    stroke.pressures.size() * kPressureBytes;
    }
    return size;
}

// Reads one payload, without header or check value, in file order. Page and Stroke set why
// themselves before returning false, so Run passes their failure on unchanged.
class Decoder {
  public:
    Decoder(std::span<const uint8_t> payload, uint32_t version) : in_(payload), version_(version) {}

    std::optional<KeptInk> Run(std::wstring& why) {
        KeptInk ink;
        uint32_t pageCount = 0;
        if (!Str(ink.fullName) || !Str(ink.title) || !in_.I32(ink.slideCount) ||
            !in_.F32(ink.aspect) || !in_.I32(ink.lastPosition) || !in_.I32(ink.lastSlideId) ||
            !in_.U64(ink.savedAt) || !in_.U32(pageCount))
            return Fail(why, L"the payload ends inside its document fields");
        if (std::wstring wrong = CheckDocument(ink); !wrong.empty())
            return Fail(why, std::move(wrong));
        // Tested before the resize, so a false count cannot ask for a huge allocation. With 100
        // bytes left at most 100 / 9 = 11 pages are possible.
        if (pageCount > in_.Left() / kMinPageBytes)
            return Fail(why, L"page count " + std::to_wstring(pageCount) +
                                 L" does not fit in the bytes left");
        ink.pages.resize(pageCount);
        for (KeptPage& page : ink.pages) {
            if (!Page(page, why))
                return std::nullopt;
        }
        // The last page must end exactly where the payload does; leftover bytes mean some count or
        // length is wrong.
        if (in_.Left() != 0)
            return Fail(why, std::to_wstring(in_.Left()) + L" bytes after the last page");
        if (DuplicatePages(ink.pages))
            return Fail(why, L"two pages are tied to the same slide");
        return ink;
    }

  private:
    static std::nullopt_t Fail(std::wstring& why, std::wstring text) {
        why = std::move(text);
        return std::nullopt;
    }

    bool Str(std::wstring& s) {
        uint32_t count = 0;
        // Dividing the bytes left, rather than doubling count, keeps the test free of overflow.
        // Once it passes, the reads in the loop below cannot fail, so their results are not looked
        // at.
        if (!in_.U32(count) || count > in_.Left() / 2)
            return false;
        s.resize(count);
        for (wchar_t& c : s) {
            uint8_t lo = 0, hi = 0;
            in_.U8(lo);
            in_.U8(hi);
            c = static_cast<wchar_t>(lo | (hi << 8));
        }
        return true;
    }

    bool Page(KeptPage& page, std::wstring& why) {
        uint8_t binding = 0;
        uint32_t strokeCount = 0;
        if (!in_.U8(binding) || !in_.I32(page.key) || !in_.U32(strokeCount)) {
            why = L"the payload ends inside a page";
            return false;
        }
        if (!KnownBinding(binding, version_)) {
            why = L"a page's binding is " + std::to_wstring(binding) + L", not " +
                  KnownBindingsText(version_);
            return false;
        }
        page.binding = static_cast<SlideBinding>(binding);
        // Same guard as for pages, with 18 bytes as the least a stroke can take.
        if (strokeCount > in_.Left() / kMinStrokeBytes) {
            why = L"stroke count " + std::to_wstring(strokeCount) +
                  L" does not fit in the bytes left";
            return false;
        }
        page.strokes.resize(strokeCount);
        for (KeptStroke& stroke : page.strokes) {
            if (!Stroke(stroke, why))
                return false;
        }
        return true;
    }

    bool Stroke(KeptStroke& stroke, std::wstring& why) {
        uint8_t flags = 0;
        uint32_t pointCount = 0, pressureCount = 0;
        if (!in_.U32(stroke.color) || !in_.F32(stroke.width) || !in_.U8(flags) ||
            !in_.U8(stroke.profile) || !in_.U32(pointCount) || !in_.U32(pressureCount)) {
            why = L"the payload ends inside a stroke";
            return false;
        }
        // Any bit beyond the two known ones refuses the stroke: 3 is accepted, 4 is not.
        if (flags & ~(kTaperStartBit | kTaperEndBit)) {
            why = L"a stroke has unknown flags " + std::to_wstring(flags);
            return false;
        }
        stroke.taperStart = (flags & kTaperStartBit) != 0;
        stroke.taperEnd = (flags & kTaperEndBit) != 0;
        if (pressureCount != 0 && pressureCount != pointCount) {
            why = L"a stroke has " + std::to_wstring(pressureCount) + L" pressures for " +
                  std::to_wstring(pointCount) + L" points";
            return false;
        }
        // Both counts are below 2^32: the sum cannot overflow 64 bits.
        const uint64_t need =
            uint64_t{pointCount} * kPointBytes + uint64_t{pressureCount} * kPressureBytes;
        // After this test all points and pressures are known to be there, which is why the reads
        // below ignore their results.
        if (need > in_.Left()) {
            why =
                L"point count " + std::to_wstring(pointCount) + L" does not fit in the bytes left";
            return false;
        }
        stroke.points.resize(pointCount);
        for (KeptPoint& p : stroke.points) {
            in_.F32(p.x);
            in_.F32(p.y);
        }
        stroke.pressures.resize(pressureCount);
        for (float& pressure : stroke.pressures)
            in_.F32(pressure);
        // Runs the encoder's own test on what was read. An empty text means the stroke is good, so
        // why doubles as the result.
        why = KeptStrokeFault(stroke);
        return why.empty();
    }

    Reader in_;
    uint32_t version_;
};

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) noexcept {
    // Inverting here and again at the end lets calls be chained: Crc32(b, Crc32(a)) equals the CRC
    // of a followed by b. Empty input returns crc unchanged.
    crc = ~crc;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    // Each byte goes to the table for the number of bytes after it in the block: p[0] has seven
    // behind it and uses kCrc[7], p[7] uses kCrc[0]. The running CRC is folded into the first four
    // bytes only.
    for (; n >= 8; n -= 8, p += 8) {
        // p[3] is widened to unsigned first, because a byte of 80 hex or more shifted by 24 would
        // reach the sign bit of an int.
        const uint32_t low = crc ^ (p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24));
        crc = kCrc[7][low & 0xFFu] ^ kCrc[6][(low >> 8) & 0xFFu] ^ kCrc[5][(low >> 16) & 0xFFu] ^
              kCrc[4][low >> 24] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    }
    // The 0 to 7 bytes left over, one at a time: 20 bytes make two blocks and four single steps.
    for (; n > 0; --n, ++p)
        crc = kCrc[0][(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

std::vector<uint8_t> EncodeKeptInk(const KeptInk& ink, std::wstring* why) {
    if (std::wstring wrong = CheckDocument(ink); !wrong.empty()) {
        Say(why, std::move(wrong));
        return {};
    }
    if (DuplicatePages(ink.pages)) {
        Say(why, L"two pages are tied to the same slide");
        return {};
    }
    const size_t expected = FileSize(ink);
    // Also what makes the 32-bit casts of the counts below lossless: at 64 MiB or less, no count
    // comes near 2^32.
    if (expected > kMaxKeptInkFileBytes) {
        Say(why, L"the file would take " + std::to_wstring(expected) + L" bytes, more than " +
                     std::to_wstring(kMaxKeptInkFileBytes));
        return {};
    }
    Writer out(expected);
    out.Raw(kKeptInkMagic, sizeof kKeptInkMagic);
    out.U32(kKeptInkFormatVersion);
    out.U64(0);  // the payload's length, known at the end
    out.Str(ink.fullName);
    out.Str(ink.title);
    out.I32(ink.slideCount);
    out.F32(ink.aspect);
    out.I32(ink.lastPosition);
    out.I32(ink.lastSlideId);
    out.U64(ink.savedAt);
    out.U32(static_cast<uint32_t>(ink.pages.size()));
    for (const KeptPage& page : ink.pages) {
        // Pages and strokes are checked while writing, so a fault found late drops the partly
        // filled buffer with out.
        if (!KnownBinding(static_cast<uint8_t>(page.binding))) {
            Say(why, L"a page's binding is " + std::to_wstring(static_cast<int>(page.binding)) +
                         L", not " + KnownBindingsText(kKeptInkFormatVersion));
            return {};
        }
        out.U8(static_cast<uint8_t>(page.binding));
        out.I32(page.key);
        out.U32(static_cast<uint32_t>(page.strokes.size()));
        for (const KeptStroke& stroke : page.strokes) {
            if (std::wstring wrong = KeptStrokeFault(stroke); !wrong.empty()) {
                Say(why, std::move(wrong));
                return {};
            }
            out.U32(stroke.color);
            out.F32(stroke.width);
            out.U8(static_cast<uint8_t>((stroke.taperStart ? kTaperStartBit : 0) |
                                        (stroke.taperEnd ? kTaperEndBit : 0)));
            out.U8(stroke.profile);
            out.U32(static_cast<uint32_t>(stroke.points.size()));
            out.U32(static_cast<uint32_t>(stroke.pressures.size()));
            for (const KeptPoint& p : stroke.points) {
                out.F32(p.x);
                out.F32(p.y);
            }
            for (float pressure : stroke.pressures)
                out.F32(pressure);
        }
    }
    // Offset 12, after the magic and the version. This must come before the CRC, which covers the
    // header and so the length as well.
    out.PatchU64(sizeof kKeptInkMagic + 4, out.Size() - kKeptInkHeaderBytes);
    // Size() is read before the check value is written, so the CRC covers everything except its
    // own four bytes.
    out.U32(Crc32(std::span<const uint8_t>(out.Bytes()).first(out.Size())));
    if (!out.Whole()) {
        Say(why, L"the file's size was computed wrongly (a fault of this program)");
        return {};
    }
    // Bytes() returns a reference to a member; without the move the whole buffer would be copied.
    return std::move(out.Bytes());
}

std::optional<KeptInk> DecodeKeptInk(std::span<const uint8_t> bytes, std::wstring* why) {
    // Decoder needs a string to write to even when the caller gave no why.
    std::wstring reason;
    auto fail = [&](std::wstring text) -> std::optional<KeptInk> {
        Say(why, std::move(text));
        return std::nullopt;
    };
    if (bytes.size() > kMaxKeptInkFileBytes)
        return fail(L"the file has " + std::to_wstring(bytes.size()) + L" bytes, more than " +
                    std::to_wstring(kMaxKeptInkFileBytes));
    if (bytes.size() < sizeof kKeptInkMagic ||
        std::memcmp(bytes.data(), kKeptInkMagic, sizeof kKeptInkMagic) != 0)
        return fail(L"not a kept-ink file (no TPTINK mark)");
    Reader header(bytes.subspan(sizeof kKeptInkMagic));
    uint32_t version = 0;
    uint64_t length = 0;
    if (!header.U32(version))
        return fail(L"the file ends inside its header");
    // Judged before the length and the CRC, so a file of another version is reported as that and
    // not as damaged.
    if (version < kKeptInkOldestFormatVersion || version > kKeptInkFormatVersion)
        return fail(L"format version " + std::to_wstring(version) + L", this program reads " +
                    std::to_wstring(kKeptInkOldestFormatVersion) + L" to " +
                    std::to_wstring(kKeptInkFormatVersion));
    if (!header.U64(length))
        return fail(L"the file ends inside its header");
    // Cannot wrap: the reads above succeeded, so the 20 header bytes are there.
    const uint64_t available = bytes.size() - kKeptInkHeaderBytes;
    // The length must match exactly: a 60-byte file has 40 bytes after the header and must state
    // 36. Subtracting from available, not adding to length, keeps a huge stated length from
    // wrapping round to a match.
    if (available < kKeptInkCheckBytes || length != available - kKeptInkCheckBytes)
        return fail(
            L"the header gives a payload of " + std::to_wstring(length) +
            L" bytes, the file has room for " +
            std::to_wstring(available < kKeptInkCheckBytes ? 0 : available - kKeptInkCheckBytes));
    const size_t checked = bytes.size() - kKeptInkCheckBytes;
    Reader check(bytes.subspan(checked));
    uint32_t stored = 0;
    // Cannot fail, as the test above made sure of the last four bytes.
    check.U32(stored);
    if (Crc32(bytes.first(checked)) != stored)
        return fail(L"the check value does not match (the file is damaged)");
    std::optional<KeptInk> ink =
        Decoder(bytes.subspan(kKeptInkHeaderBytes, static_cast<size_t>(length)), version)
            .Run(reason);
    if (!ink)
        return fail(std::move(reason));
    return ink;
}

}  // namespace tpt
