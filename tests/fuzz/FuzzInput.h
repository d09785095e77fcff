#pragma once
// The fuzzer's bytes read as the values a target needs; past the end every value
// is 0, so that any input is a whole case.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tool/ink/InkGeometry.h"

namespace tpt::fuzz {

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Left() const { return size_ - pos_; }
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t U16() {
        const uint16_t low = U8();
        return static_cast<uint16_t>(low | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    // Any float, NaN and infinities too.
    float RawFloat() { return std::bit_cast<float>(U32()); }
    // Mostly numbers of the sizes a screen has, sometimes far larger, sometimes any
    // bits at all: a kind byte says which.
    float Coordinate() {
        const uint8_t kind = U8();
        if ((kind & 3) == 3)
            return RawFloat();
        const auto value = static_cast<int16_t>(U16());
        // 1/16 pixel steps to 2048 px; the far kind reaches 2^40 times that.
        const int shift = (kind & 3) == 2 ? (kind >> 2) % 41 : 0;
        return static_cast<float>(value) / 16.0f * static_cast<float>(uint64_t{1} << shift);
    }
    InkPoint Point() {
        const float x = Coordinate();
        return {x, Coordinate()};
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A broken invariant: abort, which libFuzzer reports with the input that did it.
inline void Expect(bool holds) {
    if (!holds)
        std::abort();
}

}  // namespace tpt::fuzz
