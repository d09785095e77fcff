#pragma once
// The canvas's input: mouse, WM_TOUCH and the pen and touch pointer messages turned
// into one kind of pointer event (PointerEvent) for the gestures. It keeps what is
// about the devices and not the ink: which mouse input a pen or a finger made and
// was read already, touch contacts lost without their lift, the palm rule, the
// two-finger tap. Samples the program does not make itself are checked here: a
// position, pressure or contact size that is not finite or cannot be meant never
// reaches the geometry. No window: the canvas hands in what it reads of the
// system, tests hand in recorded records.

#include "tool/ink/InkGeometry.h"
#include "tool/ink/InkMode.h"
#include "tool/ink/PalmEraser.h"
#include "tool/ink/PointerApi.h"
#include "tool/ink/PointerEvent.h"
#include "tool/ink/PointerInput.h"
#include "tool/ink/PointerTracker.h"

#include <windows.h>

#include <cstdint>
#include <span>

namespace tpt {

// What the canvas is when a message comes.
struct InputFrame {
    uint64_t now = 0;  // milliseconds of the canvas's clock
    InkMode mode = InkMode::None;
    bool palmEraser = true;  // the palm rule is on (it applies in Pen mode)
    // The canvas window's corners (inclusive) in the program's screen coordinates,
    // and the same corners in physical pixels (all zero: an unscaled display).
    RECT logical{0, 0, 0, 0};
    RECT physical{0, 0, 0, 0};
};

class CanvasInput {
  public:
    // Positions (pixels) beyond this are no screen's; contact sides beyond it no hand's.
    static constexpr float kMaxCoordinate = 1.0e5f;

    explicit CanvasInput(PointerSink& sink) : sink(sink) {}

    // WM_LBUTTONDOWN at at (client pixels). False for the mouse press a finger or
    // a pen made that has drawn already: it is left to the system.
    bool MouseDown(InkPoint at, uintptr_t extraInfo, uint64_t now);
    // WM_LBUTTONUP.
    void MouseUp(InkPoint at);
    // WM_MOUSEMOVE. False when it is not the canvas's (an echo, a hover).
    bool MouseMove(InkPoint at, bool buttonHeld, uintptr_t extraInfo, const InputFrame& frame);
    // The mouse's button-up will not come (the capture went elsewhere).
    void MouseLost();
    // WM_TOUCH: its records are read (and the handle closed) first. False when they
    // cannot be read: the message is the default procedure's.
    bool TouchMessage(HTOUCHINPUT handle, UINT count, const InputFrame& frame);
    // The records of one WM_TOUCH.
    void TouchInputs(std::span<const TOUCHINPUT> inputs, const InputFrame& frame);
    // Decoded pointer samples, oldest first (a pointer message's, with its history).
    void PointerSamples(std::span<const PointerSample> samples, const InputFrame& frame);
    // WM_POINTERDOWN, UPDATE and UP, read through api. False for what the default
    // procedure is to turn into mouse input (a mouse, a touchpad, a missing API).
    bool PointerMessage(uint32_t pointerId, const PointerApi& api, const InputFrame& frame);
    // WM_POINTERCAPTURECHANGED: another window took the pointer, its up goes there.
    void PointerCaptureLost(uint32_t pointerId);

    // Every pointer was ended by the canvas: no gesture or palm goes on.
    void EndAll() noexcept;

    // A sample that can be a device's: finite, on some screen, its pressure 0..1 and
    // its contact no larger than a screen.
    static bool Plausible(const PointerSample& sample) noexcept;

  private:
    bool PromotedMouseRead(uintptr_t extraInfo) const noexcept;
    void Emit(PointerEventType type, PointerKey key, InkPoint at = {});
    void Press(PointerKey key, InkPoint at, PressRole role, uint64_t now, float pressure = 0,
               float side = 0);
    void Release(PointerKey key, bool lost = false);
    void EndLostContacts(uint64_t now);
    void Pens(std::span<const PointerSample> samples, const InputFrame& frame);
    void Touches(std::span<const PointerSample> samples, const InputFrame& frame);

    PointerSink& sink;
    PointerTracker pointers;
    PalmEraser palm;
    // Pointer messages have carried these devices: their promoted mouse input is dropped.
    bool penPointers = false;
    bool touchPointers = false;
};

}  // namespace tpt
