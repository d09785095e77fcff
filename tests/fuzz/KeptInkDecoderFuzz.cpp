// The kept-ink decoder over any bytes. The first byte's lowest bit picks how the
// rest is read: as a whole file, or sealed, as the payload of a file whose header,
// length and check value the target writes itself (the fuzzer would never guess a
// CRC-32), so that the payload's own checks are what the inputs reach. A document
// read holds only what the format allows, and written again it reads back the same
// (a file of this version byte for byte).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzInput.h"
#include "tool/inkstore/KeptInkFormat.h"

namespace {

using tpt::fuzz::Expect;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Decode(std::span<const uint8_t> bytes) {
    std::wstring why;
    const std::optional<tpt::KeptInk> ink = tpt::DecodeKeptInk(bytes, &why);
    if (!ink) {
        Expect(!why.empty());  // a file refused says why
        return;
    }
    for (const tpt::KeptPage& page : ink->pages) {
        for (const tpt::KeptStroke& stroke : page.strokes) {
            Expect(stroke.width >= 0 && stroke.width <= tpt::kMaxKeptInkWidth);
            Expect(stroke.pressures.empty() || stroke.pressures.size() == stroke.points.size());
            for (const tpt::KeptPoint& p : stroke.points) {
                Expect(std::fabs(p.x) <= tpt::kMaxKeptInkCoordinate &&
                       std::fabs(p.y) <= tpt::kMaxKeptInkCoordinate);
            }
            for (float pressure : stroke.pressures)
                Expect(pressure >= 0 && pressure <= 1);
        }
    }
    const std::vector<uint8_t> again = tpt::EncodeKeptInk(*ink, &why);
    Expect(!again.empty());
    const uint32_t version =
        bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (static_cast<uint32_t>(bytes[11]) << 24);
    if (version == tpt::kKeptInkFormatVersion)
        Expect(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    const std::optional<tpt::KeptInk> back = tpt::DecodeKeptInk(again);
    Expect(back && *back == *ink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        Decode(rest);
        return 0;
    }
    std::vector<uint8_t> file(std::begin(tpt::kKeptInkMagic), std::end(tpt::kKeptInkMagic));
    // Each version this program reads, by the first byte's next bit.
    PutU32(file, tpt::kKeptInkOldestFormatVersion + ((data[0] >> 1) & 1));
    PutU32(file, static_cast<uint32_t>(rest.size()));
    PutU32(file, 0);  // the length's high half
    file.insert(file.end(), rest.begin(), rest.end());
    PutU32(file, tpt::Crc32(file));
    Decode(file);
    return 0;
}
