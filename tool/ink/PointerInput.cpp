/*
 * Turns the system's pointer, pen, touch and TOUCHINPUT records into PointerSample values. The pen
 * and touch decoders take id, action and position from DecodePointer, then set their own source
 * and add what only their record holds. TOUCHINPUT has its own flags and units, so it is decoded
 * separately. No state is kept, so each record decodes by itself.
 */
#include "tool/ink/PointerInput.h"

#include <tpcshrd.h>

#include <algorithm>

namespace tpt {

namespace {

constexpr uintptr_t kPromotedMask = 0xFFFFFF00;
constexpr uintptr_t kPromotedSignature = 0xFF515700;
constexpr uintptr_t kPromotedTouchBit = 0x80;

}  // namespace

PointerAction ActionOf(uint32_t pointerFlags) noexcept {
    // The order matters when several flags are set: a cancelled contact must not pass for a normal
    // lift, and down or up must win over the in-contact flag, which a down record carries too.
    if (pointerFlags & POINTER_FLAG_CANCELED)
        return PointerAction::Cancel;
    if (pointerFlags & POINTER_FLAG_DOWN)
        return PointerAction::Down;
    if (pointerFlags & POINTER_FLAG_UP)
        return PointerAction::Up;
    return pointerFlags & POINTER_FLAG_INCONTACT ? PointerAction::Move : PointerAction::Hover;
}

PointerSample DecodePointer(const POINTER_INFO& info) noexcept {
    PointerSample s;
    s.id = info.pointerId;
    switch (info.pointerType) {
        case PT_PEN:
            s.source = PointerSource::Pen;
            break;
        case PT_TOUCH:
            s.source = PointerSource::Touch;
            break;
        // Every type other than pen and touch, a touchpad included, is treated as the mouse.
        default:
            s.source = PointerSource::Mouse;
            break;
    }
    s.action = ActionOf(info.pointerFlags);
    s.x = static_cast<float>(info.ptPixelLocation.x);
    s.y = static_cast<float>(info.ptPixelLocation.y);
    return s;
}

PointerSample DecodePen(const POINTER_PEN_INFO& info) noexcept {
    PointerSample s = DecodePointer(info.pointerInfo);
    s.source = PointerSource::Pen;
    // Without the mask bit the pressure stays 0, which StartStroke reads as no pressure. A raw 512
    // gives 0.5, and the clamp keeps larger values at 1.
    if (info.penMask & PEN_MASK_PRESSURE) {
        s.pressure = static_cast<float>(std::min(info.pressure, kMaxPenPressure)) /
                     static_cast<float>(kMaxPenPressure);
    }
    s.eraser = (info.penFlags & (PEN_FLAG_INVERTED | PEN_FLAG_ERASER)) != 0;
    s.barrel = (info.penFlags & PEN_FLAG_BARREL) != 0;
    return s;
}

PointerSample DecodeTouch(const POINTER_TOUCH_INFO& info) noexcept {
    PointerSample s = DecodePointer(info.pointerInfo);
    s.source = PointerSource::Touch;
    // An inverted rectangle gives 0 rather than a negative size, so HasContact is false for it.
    if (info.touchMask & TOUCH_MASK_CONTACTAREA) {
        s.contactWidth =
            static_cast<float>(std::max(0L, info.rcContact.right - info.rcContact.left));
        s.contactHeight =
            static_cast<float>(std::max(0L, info.rcContact.bottom - info.rcContact.top));
    }
    return s;
}

PointerSample DecodeTouchInput(const TOUCHINPUT& input) noexcept {
    PointerSample s;
    s.id = input.dwID;
    s.source = (input.dwFlags & TOUCHEVENTF_PEN) ? PointerSource::Pen : PointerSource::Touch;
    if (input.dwFlags & TOUCHEVENTF_DOWN)
        s.action = PointerAction::Down;
    else if (input.dwFlags & TOUCHEVENTF_MOVE)
        s.action = PointerAction::Move;
    else if (input.dwFlags & TOUCHEVENTF_UP)
        s.action = PointerAction::Up;
    else
        s.action = PointerAction::Hover;
    // Hundredths of a physical pixel.
    s.x = static_cast<float>(input.x) / 100.0f;
    s.y = static_cast<float>(input.y) / 100.0f;
    s.physical = true;
    // The contact size is in hundredths too, so it is scaled like the position.
    if (input.dwMask & TOUCHINPUTMASKF_CONTACTAREA) {
        s.contactWidth = static_cast<float>(input.cxContact) / 100.0f;
        s.contactHeight = static_cast<float>(input.cyContact) / 100.0f;
    }
    return s;
}

std::vector<PointerSample> DecodePenHistory(std::span<const POINTER_PEN_INFO> newestFirst) {
    std::vector<PointerSample> samples;
    samples.reserve(newestFirst.size());
    // Walking backwards puts the oldest record first, the order in which ink points have to be
    // added.
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        samples.push_back(DecodePen(*it));
    return samples;
}

std::vector<PointerSample> DecodeTouchHistory(std::span<const POINTER_TOUCH_INFO> newestFirst) {
    std::vector<PointerSample> samples;
    samples.reserve(newestFirst.size());
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        samples.push_back(DecodeTouch(*it));
    return samples;
}

uint32_t SystemGestureStatus(bool inking) noexcept {
    if (!inking)
        return 0;
    return TABLET_DISABLE_PRESSANDHOLD | TABLET_DISABLE_PENTAPFEEDBACK |
           TABLET_DISABLE_PENBARRELFEEDBACK | TABLET_DISABLE_TOUCHUIFORCEOFF |
           TABLET_DISABLE_FLICKS | TABLET_DISABLE_SMOOTHSCROLLING |
           TABLET_DISABLE_FLICKFALLBACKKEYS;
}

MouseOrigin MouseOriginOf(uintptr_t extraInfo) noexcept {
    // The low byte is masked out of the comparison because it holds the touch bit: 0xFF515780
    // matches and is Touch, 0xFF515700 matches and is Pen. Any other signature is a real mouse.
    if ((extraInfo & kPromotedMask) != kPromotedSignature)
        return MouseOrigin::Mouse;
    return (extraInfo & kPromotedTouchBit) ? MouseOrigin::Touch : MouseOrigin::Pen;
}

}  // namespace tpt
