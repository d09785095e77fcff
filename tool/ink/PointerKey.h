#pragma once
// One pointer of the merged input model: the mouse (its left button) or one
// touch contact. Ordered by kind, then id.

#include <compare>
#include <cstdint>

namespace tpt {

struct PointerKey {
    int32_t kind = 0;  // 0 mouse, 1 touch contact, 2 pen (through pointer messages)
    int32_t id = 0;    // 0x40000000 for the mouse, the contact or pointer identifier else

    friend auto operator<=>(const PointerKey&, const PointerKey&) = default;
};

inline constexpr PointerKey kMousePointer{0, 0x40000000};
inline constexpr int32_t kTouchPointerKind = 1;

inline constexpr int32_t kPenPointerKind = 2;

constexpr PointerKey TouchPointer(uint32_t contactId) noexcept {
    return {kTouchPointerKind, static_cast<int32_t>(contactId)};
}
constexpr PointerKey PenPointer(uint32_t pointerId) noexcept {
    return {kPenPointerKind, static_cast<int32_t>(pointerId)};
}

}  // namespace tpt
