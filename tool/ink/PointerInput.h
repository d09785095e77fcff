#pragma once
// What the system's pointer records say, as plain samples: the records that
// GetPointerPenInfo, GetPointerTouchInfo (and their histories) and
// GetTouchInputInfo fill, decoded without a window. CanvasInput turns these into
// the canvas's pointer events; tests feed recorded records where the system
// delivers none.

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

namespace tpt {

enum class PointerSource : uint8_t { Mouse, Pen, Touch };
// Hover: a pen in range but not touching. Cancel: the system took the contact
// back (its up will not come).
enum class PointerAction : uint8_t { Down, Move, Up, Hover, Cancel };

struct PointerSample {
    uint32_t id = 0;  // pointerId, or TOUCHINPUT's dwID
    PointerSource source = PointerSource::Touch;
    PointerAction action = PointerAction::Move;
    // Screen position; physical pixels when physical is set (TOUCHINPUT), else the
    // program's own screen coordinates (pointer records).
    float x = 0;
    float y = 0;
    bool physical = false;
    // 0..1; 0 when the device reports none.
    float pressure = 0;
    bool eraser = false;  // the pen's eraser end is down (inverted or eraser flag)
    bool barrel = false;  // the pen's barrel button is held
    // The contact's extent, in the same pixels as the position; 0 when not reported.
    float contactWidth = 0;
    float contactHeight = 0;
    bool HasContact() const noexcept { return contactWidth > 0 && contactHeight > 0; }
};

// The pen's pressure as the records hold it: 0..1024.
constexpr uint32_t kMaxPenPressure = 1024;

PointerAction ActionOf(uint32_t pointerFlags) noexcept;
PointerSample DecodePointer(const POINTER_INFO& info) noexcept;
PointerSample DecodePen(const POINTER_PEN_INFO& info) noexcept;
PointerSample DecodeTouch(const POINTER_TOUCH_INFO& info) noexcept;
PointerSample DecodeTouchInput(const TOUCHINPUT& input) noexcept;
// History records come newest first (GetPointer*InfoHistory); the samples are
// returned oldest first, each with its own action, so that coalesced moves keep
// every point.
std::vector<PointerSample> DecodePenHistory(std::span<const POINTER_PEN_INFO> newestFirst);
std::vector<PointerSample> DecodeTouchHistory(std::span<const POINTER_TOUCH_INFO> newestFirst);

// The answer to WM_TABLET_QUERYSYSTEMGESTURESTATUS: while the pen or the eraser is
// in use, no press-and-hold right click, no pen tap or barrel feedback, no flicks and
// no touch feedback over the ink; with the pointer tool the system's own behaviour
// (0) stays for the show.
uint32_t SystemGestureStatus(bool inking) noexcept;

// Which device a mouse message came from, told by GetMessageExtraInfo: the system
// marks mouse input it made from a pen or a touch.
enum class MouseOrigin : uint8_t { Mouse, Pen, Touch };
MouseOrigin MouseOriginOf(uintptr_t extraInfo) noexcept;
// A mouse message of that origin repeats what pointer messages have delivered
// already when they carry that device (penPointers, touchPointers): one device is
// never read twice. A pen without pointer messages (Windows 7) draws as a mouse.
constexpr bool MouseAlreadyRead(MouseOrigin origin, bool penPointers, bool touchPointers) noexcept {
    return (origin == MouseOrigin::Pen && penPointers) ||
           (origin == MouseOrigin::Touch && touchPointers);
}

}  // namespace tpt
