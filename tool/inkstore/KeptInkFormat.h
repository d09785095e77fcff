#pragma once
// The bytes of a kept-ink file (".tptink"). All numbers little-endian; floats
// are IEEE-754 binary32; strings UTF-16LE code units after a uint32 count of
// units (no terminator).
//
//   offset  size  field
//   0       8     magic: 54 50 54 49 4E 4B 0D 0A ("TPTINK\r\n": a text-mode copy shows)
//   8       4     uint32 format version: 2 (1 is read too: it has no board pages)
//   12      8     uint64 payload length N
//   20      N     payload (below)
//   20+N    4     uint32 CRC-32 of bytes 0 .. 20+N-1 (header and payload): the
//                 zlib / IEEE 802.3 CRC (reflected polynomial EDB88320, initial
//                 value and final xor FFFFFFFF)
//
// The file is exactly 24 + N bytes and at most kMaxKeptInkFileBytes.
//
// Payload, in this order (KeptInk.h):
//   string  fullName
//   string  title
//   int32   slideCount          >= 0
//   float   aspect              finite, >= 0
//   int32   lastPosition        >= 0
//   int32   lastSlideId
//   uint64  savedAt
//   uint32  page count, then per page:
//     uint8   binding           1 SlideId, 2 Position, 3 Board (from version 2)
//     int32   key               no two pages with the same binding and key
//     uint32  stroke count, then per stroke:
//       uint32  color           AARRGGBB
//       float   width           finite, 0 .. kMaxKeptInkWidth (10^4)
//       uint8   flags           bit 0 taperStart, bit 1 taperEnd, other bits 0
//       uint8   profile         0 or 1
//       uint32  point count P
//       uint32  pressure count  0 or P
//       P x     float x, float y          finite, each within +-kMaxKeptInkCoordinate (10^6)
//       pressure count x float            finite, 0..1
// and nothing after the last page.
//
// A reader refuses, with a reason and without reading past the end or
// allocating more than the bytes could hold: another magic or version, a
// length that disagrees with the file's size, a wrong check value, a count
// larger than the bytes left can hold, a value outside the ranges above, and a
// file larger than the limit. The ranges of points and widths lie far beyond any
// ink drawn on a slide (1080 units high) and keep what is made of the strokes
// (their bounds, outlines and pixels) well inside what floats and integers hold:
// a value past them is damage, not ink (a file that holds one is set aside as any
// damaged file is). A later format that changes any of this gets a new version
// number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tool/inkstore/KeptInk.h"

namespace tpt {

inline constexpr uint8_t kKeptInkMagic[8] = {0x54, 0x50, 0x54, 0x49, 0x4E, 0x4B, 0x0D, 0x0A};
inline constexpr uint32_t kKeptInkFormatVersion = 2;
// The oldest version this program still reads.
inline constexpr uint32_t kKeptInkOldestFormatVersion = 1;
inline constexpr size_t kKeptInkHeaderBytes = 20;
inline constexpr size_t kKeptInkCheckBytes = 4;
inline constexpr uint64_t kMaxKeptInkFileBytes = 64ull << 20;
// The largest |x| and |y| of a point and the largest width, in slide units.
inline constexpr float kMaxKeptInkCoordinate = 1e6f;
inline constexpr float kMaxKeptInkWidth = 1e4f;

// The file's bytes; empty when the document cannot be kept as it is (a value
// outside the ranges above, or more than kMaxKeptInkFileBytes), and why says
// what (when given).
std::vector<uint8_t> EncodeKeptInk(const KeptInk& ink, std::wstring* why = nullptr);
// The document, or nothing and why (when given) says what is wrong.
std::optional<KeptInk> DecodeKeptInk(std::span<const uint8_t> bytes, std::wstring* why = nullptr);

// What keeps a stroke out of a file (a value outside the ranges above), empty when
// nothing does: the encoder refuses a document with such a stroke, and the decoder a
// file.
std::wstring KeptStrokeFault(const KeptStroke& stroke);

// CRC-32 as the format uses it (zlib's crc32), continued from crc (0 to begin).
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0) noexcept;

}  // namespace tpt
