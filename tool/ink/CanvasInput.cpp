/*
 * Mouse, touch and pen input becomes one stream of pointer events for the sink. WM_TOUCH records
 * and pointer messages are decoded to the same samples and end in Touches or Pens; mouse messages
 * take a path of their own and are refused when a touch or pen has already drawn the same
 * movement. Contacts that vanish without an up are released as lost before a new press begins. A
 * batch of samples ends with one MessageDone, on which the sink renders.
 */
#include "tool/ink/CanvasInput.h"

#include "tool/ink/TouchMapping.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tpt {

namespace {

InkPoint ToCanvas(const PointerSample& sample, const InputFrame& frame) noexcept {
    // Logical positions only need the window's corner taken off: x 500 with the left edge at 200
    // gives 300.
    if (!sample.physical) {
        return {sample.x - static_cast<float>(frame.logical.left),
                sample.y - static_cast<float>(frame.logical.top)};
    }
    // Positions are passed in hundredths of a pixel, so 12.34 goes as 1234. Callers have already
    // dropped samples that fail Plausible, so no NaN or infinity is rounded here.
    return TouchToCanvas(std::lround(sample.x * 100), std::lround(sample.y * 100), frame.logical,
                         frame.physical);
}

bool Within(float value, float low, float high) noexcept {
    return std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

// Values from the device are checked before any arithmetic uses them. A NaN position or a pressure
// of 1.5 fails; the ends of each range, such as pressure 0 or 1, pass.
bool CanvasInput::Plausible(const PointerSample& s) noexcept {
    return Within(s.x, -kMaxCoordinate, kMaxCoordinate) &&
           Within(s.y, -kMaxCoordinate, kMaxCoordinate) && Within(s.pressure, 0, 1) &&
           Within(s.contactWidth, 0, kMaxCoordinate) && Within(s.contactHeight, 0, kMaxCoordinate);
}

// Until a pen or touch sample has come through PointerSamples, no mouse message is refused for its
// extra info: the promoted mouse may be all that the device gives.
bool CanvasInput::PromotedMouseRead(uintptr_t extraInfo) const noexcept {
    if (!penPointers && !touchPointers)
        return false;
    return MouseAlreadyRead(MouseOriginOf(extraInfo), penPointers, touchPointers);
}

void CanvasInput::Emit(PointerEventType type, PointerKey key, InkPoint at) {
    PointerEvent event;
    event.type = type;
    event.key = key;
    event.at = at;
    sink.OnPointerEvent(event);
}

void CanvasInput::Press(PointerKey key, InkPoint at, PressRole role, uint64_t now, float pressure,
                        float side) {
    // A contact gone missing is not part of what this press begins.
    EndLostContacts(now);
    PointerEvent event;
    event.type = PointerEventType::Press;
    event.key = key;
    event.at = at;
    event.pressure = pressure;
    event.role = role;
    event.eraserSide = side;
    sink.OnPointerEvent(event);
}

void CanvasInput::Release(PointerKey key, bool lost) {
    // The palm rules know touch contacts only.
    if (key.kind == kTouchPointerKind)
        palm.Up(static_cast<uint32_t>(key.id));
    // The input's own record is closed before the sink hears of the release, as the sink may call
    // back.
    pointers.Lifted(key);
    // No position is given, unlike in MouseUp, so the event does not claim to know where the
    // pointer ended.
    PointerEvent event;
    event.type = PointerEventType::Release;
    event.key = key;
    event.lost = lost;
    sink.OnPointerEvent(event);
}

void CanvasInput::EndLostContacts(uint64_t now) {
    // The keys are collected before any is released, since Release changes the records they are
    // found in.
    const std::vector<PointerKey> lost =
        pointers.LostContacts(now, [this](PointerKey key) { return sink.IsDown(key); });
    for (PointerKey key : lost)
        Release(key, true);
}

// The sink calls this when it has ended its pointers itself, so no releases are sent. Fingers
// still on the screen go on sending moves, which then find no gesture.
void CanvasInput::EndAll() noexcept {
    pointers.EndGesture();
    palm.Reset();
}

// Two tests find a synthesised press: one goes by the time since the last touch, the other by the
// message's extra info. False also tells the canvas not to capture the mouse.
bool CanvasInput::MouseDown(InkPoint at, uintptr_t extraInfo, uint64_t now) {
    // A finger's or a pen's synthesised mouse press: it has drawn already.
    if (pointers.MouseFromTouch(now) || PromotedMouseRead(extraInfo))
        return false;
    Press(kMousePointer, at, PressRole::Tool, now);
    return true;
}

void CanvasInput::MouseUp(InkPoint at) {
    pointers.Lifted(kMousePointer);
    // A figure ends where the button is released, even when the last mouse move
    // before it came from somewhere short of that.
    PointerEvent event;
    event.type = PointerEventType::Release;
    event.key = kMousePointer;
    event.at = at;
    event.positioned = true;
    sink.OnPointerEvent(event);
}

bool CanvasInput::MouseMove(InkPoint at, bool buttonHeld, uintptr_t extraInfo,
                            const InputFrame& frame) {
    // This comes before the button is looked at, so that a finger's or pen's echo, which may show
    // no button, cannot end a stroke the real mouse is drawing.
    if (PromotedMouseRead(extraInfo))
        return false;
    // The button was released where the canvas could not see it.
    if (!buttonHeld)
        MouseLost();
    if (pointers.MouseFromTouch(frame.now))
        return false;
    // With a pointer down the outline is moved by that pointer's gesture instead.
    if (frame.mode == InkMode::Eraser && !sink.AnyDown()) {
        // Hovering: the outline follows the mouse.
        Emit(PointerEventType::Hover, kMousePointer, at);
        // Not reported as taken, although an event was sent; the sink renders the hover itself.
        return false;
    }
    // Sent with or without the button: a mouse that has no gesture is ignored by the canvas.
    Emit(PointerEventType::Move, kMousePointer, at);
    return true;
}

void CanvasInput::MouseLost() {
    // May be called when the stroke has already ended, as after an ordinary button-up that
    // releases the capture, so the sink is asked first and a repeated call does nothing.
    if (sink.IsDown(kMousePointer))
        Release(kMousePointer, true);
}

bool CanvasInput::TouchMessage(HTOUCHINPUT handle, UINT count, const InputFrame& frame) {
    std::vector<TOUCHINPUT> inputs(count);
    const bool read = ::GetTouchInputInfo(handle, count, inputs.data(), sizeof(TOUCHINPUT)) != 0;
    if (!read)
        return false;  // the default procedure closes the handle
    ::CloseTouchInputHandle(handle);
    // The handle is closed by now, so an exception from here on cannot leave it open.
    TouchInputs(inputs, frame);
    return true;
}

void CanvasInput::TouchInputs(std::span<const TOUCHINPUT> inputs, const InputFrame& frame) {
    std::vector<PointerSample> samples;
    samples.reserve(inputs.size());
    for (const TOUCHINPUT& input : inputs) {
        samples.push_back(DecodeTouchInput(input));
        samples.back().source = PointerSource::Touch;
    }
    // Goes straight to Touches and leaves touchPointers alone: only touch that comes through
    // PointerSamples makes PromotedMouseRead refuse its mouse messages.
    Touches(samples, frame);
}

// Samples are split by source, with their order kept within each. Pens are handled before touches
// even when a touch came first, and each kind present gets its own MessageDone.
void CanvasInput::PointerSamples(std::span<const PointerSample> samples, const InputFrame& frame) {
    std::vector<PointerSample> pens, touches;
    for (const PointerSample& sample : samples) {
        if (sample.source == PointerSource::Pen)
            pens.push_back(sample);
        else if (sample.source == PointerSource::Touch)
            touches.push_back(sample);
    }
    if (!pens.empty()) {
        // Remembered beyond this batch, so that the mouse messages Windows makes from the pen
        // later are recognised as already read.
        penPointers = true;
        Pens(pens, frame);
    }
    if (!touches.empty()) {
        touchPointers = true;
        Touches(touches, frame);
    }
}

bool CanvasInput::PointerMessage(uint32_t id, const PointerApi& api, const InputFrame& frame) {
    // False leaves the message to the default handling, which can turn the pointer into mouse
    // messages.
    if (frame.mode == InkMode::None || !api.getPointerType)
        return false;
    POINTER_INPUT_TYPE type = PT_POINTER;
    if (!api.getPointerType(id, &type) || (type != PT_PEN && type != PT_TOUCH))
        return false;  // a mouse or touchpad: its mouse messages follow
    // Every sample since the last message, coalesced ones included: a fast pen
    // stroke keeps its points. The history comes newest first and holds the
    // message's own sample.
    std::vector<PointerSample> samples;
    if (type == PT_PEN && api.getPointerPenInfo) {
        POINTER_PEN_INFO info{};
        if (!api.getPointerPenInfo(id, &info))
            return false;
        // The count includes the current sample, so 1 means that nothing was coalesced and the
        // history need not be fetched.
        UINT32 count = info.pointerInfo.historyCount;
        if (count > 1 && api.getPointerPenInfoHistory) {
            std::vector<POINTER_PEN_INFO> history(count);
            if (api.getPointerPenInfoHistory(id, &count, history.data())) {
                // The call writes back how many entries there are, which can differ from the room
                // given. With room for 8, an answer of 5 keeps 5 and an answer of 12 keeps 8.
                history.resize(std::min<size_t>(count, history.size()));
                samples = DecodePenHistory(history);
            }
        }
        // Also reached when the history could not be read: the stroke then gets one point instead
        // of none.
        if (samples.empty())
            samples.push_back(DecodePen(info));
    } else if (type == PT_TOUCH && api.getPointerTouchInfo) {
        POINTER_TOUCH_INFO info{};
        if (!api.getPointerTouchInfo(id, &info))
            return false;
        // Same steps as for the pen: history when there is more than one sample, else the
        // message's own.
        UINT32 count = info.pointerInfo.historyCount;
        if (count > 1 && api.getPointerTouchInfoHistory) {
            std::vector<POINTER_TOUCH_INFO> history(count);
            if (api.getPointerTouchInfoHistory(id, &count, history.data())) {
                history.resize(std::min<size_t>(count, history.size()));
                samples = DecodeTouchHistory(history);
            }
        }
        if (samples.empty())
            samples.push_back(DecodeTouch(info));
    } else {
        // Windows offers no function to read this kind of pointer.
        return false;
    }
    PointerSamples(samples, frame);
    return true;
}

// The message names an id but not whether it is a pen or a finger, so both keys are released. No
// batch surrounds this call, hence its own MessageDone.
void CanvasInput::PointerCaptureLost(uint32_t id) {
    Release(PenPointer(id));
    Release(TouchPointer(id));
    sink.MessageDone();
}

void CanvasInput::Pens(std::span<const PointerSample> samples, const InputFrame& frame) {
    for (const PointerSample& sample : samples) {
        const PointerKey key = PenPointer(sample.id);
        const bool ends =
            sample.action == PointerAction::Up || sample.action == PointerAction::Cancel;
        if (!ends && !Plausible(sample))
            continue;  // a lift needs no position: it is never dropped
        // The empty point of a lift is never used, as Release takes no position.
        const InkPoint p = ends ? InkPoint{} : ToCanvas(sample, frame);
        switch (sample.action) {
            case PointerAction::Down:
                // The eraser end, or the barrel button held as the pen touches,
                // erases whatever the tool; the tool stays what it is.
                Press(key, p, sample.eraser || sample.barrel ? PressRole::Erase : PressRole::Tool,
                      frame.now, sample.pressure);
                break;
            case PointerAction::Move: {
                PointerEvent event;
                event.type = PointerEventType::Move;
                event.key = key;
                event.at = p;
                event.pressure = sample.pressure;
                sink.OnPointerEvent(event);
                break;
            }
            case PointerAction::Up:
            case PointerAction::Cancel:
                Release(key);
                break;
            // A pen above the surface sends nothing on; the eraser outline follows only the
            // hovering mouse.
            case PointerAction::Hover:
                break;
        }
    }
    sink.MessageDone();
}

void CanvasInput::Touches(std::span<const PointerSample> samples, const InputFrame& frame) {
    const uint64_t now = frame.now;
    const RECT& logical = frame.logical;
    const RECT& physical = frame.physical;
    // Contact extents given in physical pixels shrink as positions do.
    float scaleX = 1, scaleY = 1;
    // An empty or unset physical span would divide by zero; the scales then stay 1.
    if (physical.right > physical.left && physical.bottom > physical.top) {
        // With 0..1919 logical over 0..3839 physical the scale is 1919 / 3839, about 0.5, so a
        // contact 40 wide counts as about 20.
        scaleX = static_cast<float>(logical.right - logical.left) /
                 static_cast<float>(physical.right - physical.left);
        scaleY = static_cast<float>(logical.bottom - logical.top) /
                 static_cast<float>(physical.bottom - physical.top);
    }
    // One is added because bottom is the last row inside: 0..1079 is 1080 high.
    const float height = static_cast<float>(logical.bottom - logical.top + 1);
    // Three percent of the height, but at least 12 pixels: 1080 gives 32.4, while 300 would give 9
    // and gets 12.
    pointers.SetGestureTravel(std::max(12.0f, 0.03f * height));
    // Without these rules palmAction stays Draw, and each touch is an ordinary finger.
    const bool palmRules = frame.mode == InkMode::Pen && frame.palmEraser;
    bool tapped = false;
    // A pass of its own: every contact of the batch must be marked as seen before missing ones are
    // looked for, or a finger listed late could be taken for lost.
    for (const PointerSample& sample : samples) {
        pointers.Seen(TouchPointer(sample.id), now);
        if (palmRules && sample.action == PointerAction::Down)
            palm.SetThreshold(sink.PalmThreshold());
    }
    // Before the presses: a contact gone missing is not part of their gesture.
    EndLostContacts(now);
    for (const PointerSample& sample : samples) {
        // Closes the area of the contact before this one; the call after the loop closes the last.
        sink.ContactDone();
        const PointerKey key = TouchPointer(sample.id);
        const bool ends =
            sample.action == PointerAction::Up || sample.action == PointerAction::Cancel;
        // The contact was already marked as seen above, so a bad sample does not make it look
        // lost.
        if (!ends && !Plausible(sample))
            continue;  // a lift needs no position: it is never dropped
        const InkPoint p = ends ? InkPoint{} : ToCanvas(sample, frame);
        const float cw = sample.contactWidth * (sample.physical ? scaleX : 1.0f);
        const float ch = sample.contactHeight * (sample.physical ? scaleY : 1.0f);
        PalmEraser::Action palmAction = PalmEraser::Action::Draw;
        switch (sample.action) {
            case PointerAction::Down:
                // The history mark is taken before this finger's press, so a tap can later take
                // back whatever its fingers drew.
                pointers.GestureDown(sample.id, p, now, sink.HistoryMark());
                if (palmRules)
                    palmAction = palm.Down(sample.id, p, cw, ch, now);
                break;
            case PointerAction::Move:
                pointers.GestureMove(sample.id, p);
                if (palmRules)
                    palmAction = palm.Move(sample.id, p, cw, ch, now);
                break;
            default:
                break;
        }
        // A palm, the rest of its hand and a sleeve are no finger tapping.
        if (palmAction != PalmEraser::Action::Draw)
            pointers.Forget(key);
        // The sample of one contact can silence others that are already down. Their work is
        // withdrawn at once, while they themselves stay down until their own up.
        if (palmRules) {
            const std::vector<uint32_t> muted = palm.AlsoMuted();
            for (uint32_t other : muted) {
                Emit(PointerEventType::Withdraw, TouchPointer(other));
                pointers.Forget(TouchPointer(other));
            }
        }
        // Events go out only now, once the palm rules have decided and the silenced contacts are
        // withdrawn.
        switch (sample.action) {
            case PointerAction::Down:
                if (palmAction == PalmEraser::Action::Draw)
                    Press(key, p, PressRole::Tool, now);
                else if (palmAction == PalmEraser::Action::StartErase)
                    Press(key, p, PressRole::PalmErase, now, 0, palm.EraserSide());
                else
                    Press(key, p, PressRole::Held, now);
                break;
            case PointerAction::Move:
                if (palmAction == PalmEraser::Action::Draw) {
                    Emit(PointerEventType::Move, key, p);
                } else if (palmAction == PalmEraser::Action::StartErase) {
                    // The contact began as something else, such as a drawing finger. That is
                    // withdrawn first, then the same key is pressed anew as the palm's eraser.
                    Emit(PointerEventType::Withdraw, key);
                    Press(key, p, PressRole::PalmErase, now, 0, palm.EraserSide());
                } else if (palmAction == PalmEraser::Action::Erase) {
                    PointerEvent event;
                    event.type = PointerEventType::Move;
                    event.key = key;
                    event.at = p;
                    // Sent with each move, so that the square can follow a palm whose contact
                    // grows or shrinks.
                    event.eraserSide = palm.EraserSide();
                    sink.OnPointerEvent(event);
                } else if (palmAction == PalmEraser::Action::Mute) {
                    Emit(PointerEventType::Withdraw, key);
                }
                break;
            case PointerAction::Up:
                Release(key);
                // GestureUp stands first so that it runs for every lift, even when a tap has
                // already been noted in this batch.
                tapped = pointers.GestureUp(sample.id, now) || tapped;
                break;
            case PointerAction::Cancel:
                Release(key);
                // A contact the system cancelled must not count towards a tap.
                pointers.Forget(key);
                break;
            case PointerAction::Hover:
                break;
        }
    }
    EndLostContacts(now);
    sink.ContactDone();
    // Waits until all contacts are handled, so the strokes of lifted fingers are finished when the
    // undo looks for them.
    if (tapped && frame.mode != InkMode::None) {
        PointerEvent event;
        event.type = PointerEventType::Tap;
        // Read before the event is sent, because the undo it causes ends the gesture through
        // EndAll.
        event.mark = pointers.GestureMark();
        sink.OnPointerEvent(event);
    }
    // One render for the whole message, however many contacts it carried.
    sink.MessageDone();
}

}  // namespace tpt
