/*
 * Window messages go to the input, whose pointer events come back through OnPointerEvent and reach
 * the one gesture each pressed pointer has. Gestures change the document and report what changed;
 * the areas gather in the dirty rectangle and the repaint areas until a render shows them. Undo,
 * redo and a page change first end the pointers, then change the history, then drop the layer and
 * repaint. The layer keeps finished strokes rendered, so code that alters those strokes must patch
 * or drop it, and gestures must forget strokes that are destroyed.
 */
#include "tool/ink/Canvas.h"

#include "tool/ink/PenSizes.h"
#include "tool/ink/PhysicalSpan.h"
#include "tool/ink/PixelRect.h"
#include "tool/ink/PointerApi.h"
#include "tool/ink/gestures/MakeGesture.h"

#include <tpcshrd.h>

#include <memory>
#include <optional>
#include <utility>

namespace tpt {

namespace {

// The words are read as signed because a captured mouse can lie left of or above the window:
// 0xFFFB is -5, not 65531.
InkPoint MousePoint(LPARAM lParam) {
    return {static_cast<float>(static_cast<short>(LOWORD(lParam))),
            static_cast<float>(static_cast<short>(HIWORD(lParam)))};
}

}  // namespace

// Both references are kept, so the settings and the document must outlive the canvas; a changed
// setting counts from its next use.
Canvas::Canvas(Settings& settingsRecord, InkDocument& document)
    : settings(settingsRecord), ink(document), history(document), input(*this) {
    clearColor = PageLayer::kClearColor;
}

Canvas::~Canvas() = default;

void Canvas::SetClock(std::function<uint64_t()> now) {
    clock = std::move(now);
}

uint64_t Canvas::Now() const {
    return clock ? clock() : ::GetTickCount64();
}

// The stroke is looked up by serial at each call, so no pointer to it is kept that an erase could
// leave dangling. Serial 0 means no stroke.
const Stroke* Canvas::ActiveStroke(PointerKey key) const {
    const uint64_t serial = gestures.Serial(key);
    return serial != 0 ? ink.DrawnStroke(ShownPage(), serial) : nullptr;
}

// --- what changed, and its rendering ---

void Canvas::RepaintAll() {
    Invalidate(nullptr);
    Render();
}

// Only marks the pixels; a later render shows them.
void Canvas::PixelsChanged(const InkRect& area, float marginPixels) {
    const RECT r = CoveringRect(area, marginPixels);
    Invalidate(&r);
}

// The margin is added after the mapping, so it stays in canvas pixels whatever the slide's scale.
void Canvas::InkAreaChanged(const InkRect& area, float marginPixels) {
    PixelsChanged(mapping.ToCanvas(area), marginPixels);
}

// Called before the outline moves or hides, to mark the pixels it leaves, and again after a move
// for those it takes. It marks nothing once the outline is hidden, so it has to come before Hide.
void Canvas::InvalidateEraser() {
    if (const std::optional<InkRect> shown = eraser.Shown(EraserSize()))
        PixelsChanged(*shown, EraserOutline::kReach);
}

void Canvas::FigureChanged(std::span<const InkPoint> before, const Stroke& figure, float reach) {
    repaint.AddFigure(before, figure, mapping, reach);
}

// Sets aside what one contact changed and starts again with an empty rectangle. Two fingers in
// opposite corners thus give two small areas, not one that spans the window.
void Canvas::ContactDone() {
    if (!dirty)
        return;
    repaint.AddContact(dirtyRect);
    dirty = false;
    dirtyRect = RECT{0, 0, 0, 0};
}

ShownInk Canvas::Shown() {
    return ShownInk{CurrentStrokes(), Width(), Height(), mapping,
                    [this](uint64_t serial) { return gestures.Drawing(serial); }};
}

void Canvas::CommitFinished() {
    layer.CommitFinished(Shown());
}

// --- the page, its history and the tool ---

void Canvas::HistoryChanged() {
    if (onUndoStateChanged)
        onUndoStateChanged();
}

// The owner is told only when FinishErase reports true, so callers need not know whether a drag
// was under way.
void Canvas::FinishEraseStep() {
    if (history.FinishErase())
        HistoryChanged();
}

// onPointersLifted comes last, when gestures, input and eraser are already reset, so its handler
// sees no half-ended state. onInkRests is left to Release.
void Canvas::EndPointers() {
    FinishEraseStep();
    const bool anyDown = gestures.CancelAll();
    laser.Trails().EndAll(Now());
    ScheduleLaserFrame();
    input.EndAll();
    eraser.EndDrag();
    ScheduleDue();
    if (anyDown && onPointersLifted)
        onPointersLifted();
}

// For ink that may have changed anywhere: the whole layer is given up and the paint rebuilds it
// from the strokes.
void Canvas::Reshow() {
    layer.Drop();
    RepaintAll();
    HistoryChanged();
}

// The pointers end even when there turns out to be no step to take. A stroke in progress is first
// kept as a release keeps it, so Undo can take back that stroke rather than the one before it.
bool Canvas::ApplyHistory(bool (PageHistory::*change)()) {
    EndPointers();
    if (!(history.*change)())
        return false;
    Reshow();
    return true;
}

bool Canvas::Undo() {
    return ApplyHistory(&PageHistory::Undo);
}

bool Canvas::Redo() {
    return ApplyHistory(&PageHistory::Redo);
}

// Marks the window without rendering, unlike Reshow: the tap arrives inside a touch message, whose
// MessageDone renders once at its end.
void Canvas::UndoByTap(uint64_t mark) {
    EndPointers();
    history.UndoTo(mark);
    layer.Drop();
    Invalidate(nullptr);
    HistoryChanged();
}

void Canvas::ScheduleLaserFrame() {
    laser.Schedule(Hwnd(), Now());
}

// Renders only the areas the trails changed. The next frame is scheduled even when this one had
// none.
void Canvas::OnLaserFrame() {
    if (const std::vector<RECT> areas = laser.Advance(Now()); !areas.empty())
        RenderAreas(areas);
    ScheduleLaserFrame();
}

// NextDue gives a moment on the clock of Now while the timer takes a wait, hence the conversion;
// with nothing due, the timer is passed no wait.
void Canvas::ScheduleDue() {
    const std::optional<uint64_t> due = gestures.NextDue();
    dueTimer.Schedule(Hwnd(),
                      due ? std::optional(WindowTimer::WaitFor(*due, Now())) : std::nullopt);
}

void Canvas::CheckDue() {
    gestures.RunDue(Now());
    ScheduleDue();
}

// The mode is set before the pointers end, so an onPointersLifted handler already sees the new
// one.
void Canvas::SetMode(InkMode newMode) {
    mode = newMode;
    EndPointers();
    eraser.Hide();
    SetClickThrough(mode == InkMode::None);
    RepaintAll();
}

// The pointers must end while the old page is still shown, so that their strokes finish there.
// Asking for the page already shown returns early and leaves them drawing.
void Canvas::SetPage(PageKey newPage) {
    if (newPage == ShownPage())
        return;
    EndPointers();
    laser.Trails().Clear();
    ScheduleLaserFrame();
    history.Show(newPage);
    Reshow();
}

void Canvas::RebindPage(PageKey from, PageKey to) {
    if (history.Rebind(from, to))
        Reshow();
}

// The pointers go on: strokes are kept in slide units and simply appear under the new mapping. An
// equal mapping returns early and keeps the rendered layer.
void Canvas::SetSlideMapping(const SlideMapping& newMapping) {
    if (newMapping == mapping)
        return;
    // A line being drawn keeps its start on the slide; the pixels it was last
    // accepted at are those of the old mapping.
    gestures.MappingChanged();
    mapping = newMapping;
    // Its strokes were rendered at the old place and scale.
    layer.Drop();
    RepaintAll();
}

void Canvas::InkChanged() {
    gestures.ForgetStrokes();
    Reshow();
}

// Pointers stay down here, unlike in ClearAll; only their strokes are forgotten. The erase step is
// closed first so that the clear becomes a step of its own.
void Canvas::ClearPage() {
    FinishEraseStep();
    if (history.Clear()) {
        gestures.ForgetStrokes();
        layer.Drop();
        HistoryChanged();
    }
    RepaintAll();
}

// Empties the document itself rather than going through the history's Clear, and takes the laser
// trails along.
void Canvas::ClearAll() {
    EndPointers();
    laser.Trails().Clear();
    ScheduleLaserFrame();
    ink.ClearAll();
    Reshow();
}

// --- the pointers' events ---

void Canvas::OnPointerEvent(const PointerEvent& event) {
    switch (event.type) {
        case PointerEventType::Press:
            Press(event);
            break;
        case PointerEventType::Move:
            // A pointer may have no gesture, for one because SetMode or an undo ended it while the
            // finger stayed down; its moves are then dropped.
            if (Gesture* gesture = gestures.Find(event.key))
                gesture->Move(event);
            break;
        case PointerEventType::Release:
            Release(event);
            break;
        case PointerEventType::Withdraw:
            // The gesture stays in its place after this, so the pointer counts as down until its
            // release.
            if (Gesture* gesture = gestures.Find(event.key))
                gesture->Withdraw();
            break;
        case PointerEventType::Hover:
            Hover(event.at);
            break;
        case PointerEventType::Tap:
            UndoByTap(event.mark);
            break;
    }
}

void Canvas::Press(const PointerEvent& event) {
    std::unique_ptr<Gesture> gesture =
        MakeGesture(*this, mode, PenSizes::Kind(settings.penKind), event);
    if (!gesture)
        return;
    // The owner hears of the press before the gesture acts on it. A Held press, a contact silenced
    // by a palm, is not announced.
    if (event.role != PressRole::Held && onPointerDown)
        onPointerDown();
    // The gesture is stored before its Press runs, so that whatever the press calls back already
    // finds the pointer down.
    gestures.Put(event.key, std::move(gesture)).Press(event);
}

void Canvas::Release(const PointerEvent& event) {
    // The order below matters: the finished stroke enters the layer and the erase step closes
    // before the owner is told that the ink rests.
    const PointerGestures::Released released = gestures.Release(event, mode == InkMode::Eraser);
    if (released.noneFilled)
        layer.ReleaseFiller();
    if (released.wasDown)
        CommitFinished();
    // The drag is one step, the outline goes.
    if (released.dragEnds) {
        // The outline has to be marked while it is visible and has its size, as Hide and EndDrag
        // take both away.
        InvalidateEraser();
        eraser.Hide();
        eraser.EndDrag();
        FinishEraseStep();
    }
    if (released.allUp) {
        if (onInkRests)
            onInkRests();
        if (onPointersLifted)
            onPointersLifted();
    }
    // A mouse button's up that will not come: what it ended shows now.
    if (event.lost && event.key == kMousePointer) {
        RenderChanges();
        // Checked first because the capture may already belong to another window of this thread,
        // from which ReleaseCapture would take it.
        if (::GetCapture() == Hwnd())
            ::ReleaseCapture();
    }
}

void Canvas::Hover(InkPoint at) {
    InvalidateEraser();
    eraser.MoveTo(at);
    InvalidateEraser();
    // Rendered here because MouseMove answers false for hovering, and HandleMessage then skips its
    // own render.
    Render();
}

void Canvas::EraseAt(InkPoint at, bool pressed) {
    InvalidateEraser();  // where the outline was shown until now
    eraser.MoveTo(at);
    // A press restarts the travel, so it cuts even when it lands exactly where the last cut was
    // made.
    if (pressed)
        eraser.StartDrag();
    const RECT changed = EraseStrokes();
    Invalidate(&changed);
    InvalidateEraser();
}

RECT Canvas::EraseStrokes() {
    const StrokeList* list = CurrentStrokes();
    // Asked before the cut, which can change the number of strokes: with 5 strokes all in the
    // layer, cutting one in two makes 6, and the layer would no longer seem current.
    const bool layerWasCurrent = list && layer.HoldsAll(list->size());
    const std::optional<InkRect> area = eraser.Cut(ink, ShownPage(), mapping, EraserSize());
    if (!area)
        return RECT{0, 0, 0, 0};
    // The page's cut strokes are destroyed: no pointer may go on drawing into them.
    gestures.ForgetStrokes();
    RECT changed = CoveringRect(mapping.ToCanvas(*area), 1);
    // A layer that held every stroke is mended within the changed area alone. Otherwise it is
    // dropped, and the whole window is marked so that the paint starts from the strokes.
    if (layerWasCurrent) {
        layer.Erased(Shown(), changed);
    } else {
        layer.Drop();
        changed = RECT{0, 0, Width(), Height()};
    }
    return changed;
}

// --- painting ---

void Canvas::Paint(Gdiplus::Graphics& graphics, const RECT& clip) {
    // Painted from the bottom up: the layer overwrites the clip, so trails and the eraser outline
    // have to follow it.
    const std::vector<uint64_t> filled = gestures.Filled();
    layer.Paint(graphics, dibBits, clip, Shown(), filled);
    if (laser.Trails().Count() != 0)
        laser.Paint(graphics, dibBits, Width(), Height(), clip, Now());
    if (eraser.Outline().visible)
        eraser.Outline().Paint(graphics, EraserSize());
}

bool Canvas::PaintFillsClip() const noexcept {
    return true;
}

// --- the window's messages ---

InputFrame Canvas::Frame(bool spans) const {
    InputFrame frame;
    frame.now = Now();
    frame.mode = mode;
    frame.palmEraser = settings.palmEraser;
    // Right and bottom are the last pixels inside: a canvas 1920 wide at x 0 has right 1919.
    frame.logical = RECT{X(), Y(), X() + Width() - 1, Y() + Height() - 1};
    if (spans)
        frame.physical = PhysicalSpan(Hwnd(), frame.logical);
    return frame;
}

void Canvas::HandleTouchInputs(std::span<const TOUCHINPUT> inputs) {
    input.TouchInputs(inputs, Frame());
}

void Canvas::HandlePointerSamples(std::span<const PointerSample> samples) {
    input.PointerSamples(samples, Frame());
}

bool Canvas::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_ERASEBKGND:
            // Tells Windows that the background is done, so it erases nothing under the ink.
            result = 1;
            return true;
        case WM_LBUTTONDOWN:
            // A refused press, the echo of a touch or pen, must not take the capture either.
            if (!input.MouseDown(MousePoint(lParam),
                                 static_cast<uintptr_t>(::GetMessageExtraInfo()), Now()))
                return false;
            ::SetCapture(Hwnd());
            RenderChanges();
            return true;
        case WM_LBUTTONUP:
            // The release comes before the capture goes: ReleaseCapture brings WM_CAPTURECHANGED,
            // and MouseLost must then find the mouse no longer down.
            input.MouseUp(MousePoint(lParam));
            RenderChanges();
            ::ReleaseCapture();
            return true;
        case WM_CAPTURECHANGED:
            // Alt+Tab, a locked session or another window taking the capture: the
            // button-up goes elsewhere, so the stroke ends here.
            if (reinterpret_cast<HWND>(lParam) != Hwnd())
                input.MouseLost();
            return false;
        case WM_MOUSEMOVE: {
            // Windows reports one leave per request, so tracking is asked for again at the first
            // move after each leave.
            if (!mouseTracking) {
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof(track);
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = Hwnd();
                track.dwHoverTime = 0;
                ::TrackMouseEvent(&track);
                mouseTracking = true;
            }
            if (!input.MouseMove(MousePoint(lParam), (wParam & MK_LBUTTON) != 0,
                                 static_cast<uintptr_t>(::GetMessageExtraInfo()), Frame(false)))
                return false;
            RenderChanges();
            return true;
        }
        case WM_MOUSELEAVE:
            mouseTracking = false;
            // With any pointer down the outline belongs to that pointer and stays, even though the
            // mouse has left.
            if (mode == InkMode::Eraser && gestures.Empty() && eraser.Outline().visible) {
                InvalidateEraser();
                eraser.Hide();
                Render();
            }
            return false;
        case WM_TOUCH:
            // An exception must not leave the window procedure.
            try {
                return input.TouchMessage(reinterpret_cast<HTOUCHINPUT>(lParam), LOWORD(wParam),
                                          Frame());
            } catch (...) {
                return true;  // the contacts read so far have been applied
            }
        case WM_POINTERDOWN:
        case WM_POINTERUPDATE:
        case WM_POINTERUP: {
            bool taken = true;
            try {
                taken =
                    input.PointerMessage(GET_POINTERID_WPARAM(wParam), PointerApi::Get(), Frame());
            } catch (...) {
                // What was applied stays; the message is taken all the same, so that the
                // device is not read again as mouse input.
            }
            if (!taken)
                return false;
            result = 0;
            return true;
        }
        case WM_POINTERCAPTURECHANGED:
            // Another window took the pointer: its up goes there.
            input.PointerCaptureLost(GET_POINTERID_WPARAM(wParam));
            return false;
        case WM_TABLET_QUERYSYSTEMGESTURESTATUS:
            result = static_cast<LRESULT>(SystemGestureStatus(mode != InkMode::None));
            return true;
        case WM_TIMER:
            if (wParam == kSmartPenTimerId) {
                // No pointer message follows a timer, so what the due gestures changed is rendered
                // right here.
                CheckDue();
                RenderChanges();
                return true;
            }
            if (wParam != kLaserTimerId)
                return false;
            OnLaserFrame();
            return true;
        default:
            return false;
    }
}

float Canvas::PalmAreaThreshold() {
    return palmThreshold.For(Hwnd());
}

void Canvas::OnCreated() {
    ::RegisterTouchWindow(Hwnd(), 0);
    // No ripples, rings or press-and-hold feedback over the ink.
    if (const auto set = PointerApi::Get().setWindowFeedbackSetting) {
        // Each feedback is switched off by passing the address and size of a false BOOL.
        const BOOL off = FALSE;
        for (FEEDBACK_TYPE feedback :
             {FEEDBACK_TOUCH_CONTACTVISUALIZATION, FEEDBACK_PEN_BARRELVISUALIZATION,
              FEEDBACK_PEN_TAP, FEEDBACK_PEN_DOUBLETAP, FEEDBACK_PEN_PRESSANDHOLD,
              FEEDBACK_PEN_RIGHTTAP, FEEDBACK_TOUCH_TAP, FEEDBACK_TOUCH_DOUBLETAP,
              FEEDBACK_TOUCH_PRESSANDHOLD, FEEDBACK_TOUCH_RIGHTTAP}) {
            set(Hwnd(), feedback, 0, sizeof(off), &off);
        }
    }
    // Matches the initial mode, None, until SetMode chooses a tool.
    SetClickThrough(true);
}

}  // namespace tpt
