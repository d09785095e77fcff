#include "tool/ink/Canvas.h"

#include "tool/ink/PointerApi.h"
#include "tool/ink/ShapeOutline.h"
#include "tool/ink/gestures/MakeGesture.h"

#include <tpcshrd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tpt {

namespace {

constexpr float kDefaultRatio = 0.008f;

InkPoint MousePoint(LPARAM lParam) {
    return {static_cast<float>(static_cast<short>(LOWORD(lParam))),
            static_cast<float>(static_cast<short>(HIWORD(lParam)))};
}

// The canvas window in physical pixels, as two inclusive corners matching logical.
// The program declares per-monitor (v2) DPI awareness in its manifest, so its window
// coordinates are normally the monitor's physical pixels, as TOUCHINPUT's are; a
// thread or window that runs DPI-unaware (a fixed-layout window's scope) gets logical,
// scaled coordinates instead. The window's own logical-to-physical conversion gives
// both corners in physical pixels either way; a linear map between the two spans then
// keeps the hundredths of a pixel that converting every contact with
// PhysicalToLogicalPointForPerMonitorDPI (integer POINTs) would lose, and costs two
// calls per message instead of one per contact. Where the conversion fails the
// display counts as unscaled.
RECT PhysicalSpan(HWND window, const RECT& logical) {
    POINT topLeft{logical.left, logical.top};
    POINT bottomRight{logical.right, logical.bottom};
    if (!window || !::LogicalToPhysicalPointForPerMonitorDPI(window, &topLeft) ||
        !::LogicalToPhysicalPointForPerMonitorDPI(window, &bottomRight)) {
        return RECT{0, 0, 0, 0};
    }
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Whole pixels covering the float rectangle grown by margin.
RECT CoveringRect(const InkRect& r, float margin) {
    return RECT{static_cast<LONG>(std::floor(r.x - margin)),
                static_cast<LONG>(std::floor(r.y - margin)),
                static_cast<LONG>(std::ceil(r.x + r.w + margin)),
                static_cast<LONG>(std::ceil(r.y + r.h + margin))};
}

InkRect ToInkRect(const RECT& r) {
    return {static_cast<float>(r.left), static_cast<float>(r.top),
            static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)};
}

}  // namespace

Canvas::Canvas(Settings& settingsRecord, InkDocument& document)
    : settings(settingsRecord), ink(document), input(*this) {
    clearColor = PageLayer::kClearColor;
}

Canvas::~Canvas() = default;

void Canvas::SetClock(std::function<uint64_t()> now) {
    clock = std::move(now);
}

uint64_t Canvas::Now() const {
    return clock ? clock() : ::GetTickCount64();
}

float Canvas::PenWidth() const noexcept {
    const float ratio = settings.penRatio > 0 ? settings.penRatio : kDefaultRatio;
    return std::max(1.0f, static_cast<float>(Height()) * ratio);
}

float Canvas::EraserSize() const noexcept {
    return std::max({10.0f, 3.4f * PenWidth(), 0.022f * static_cast<float>(Height())});
}

PenKind Canvas::Kind() const noexcept {
    const int32_t kind = settings.penKind;
    return IsPenKind(kind) ? static_cast<PenKind>(kind) : PenKindPen;
}

bool Canvas::Erases(PointerKey key) const {
    auto it = gestures.find(key);
    return it != gestures.end() && it->second->Erases();
}

bool Canvas::AnyErases() const noexcept {
    return std::any_of(gestures.begin(), gestures.end(),
                       [](const auto& entry) { return entry.second->Erases(); });
}

const Stroke* Canvas::ActiveStroke(PointerKey key) const {
    auto it = gestures.find(key);
    if (it == gestures.end() || it->second->Serial() == 0)
        return nullptr;
    return ink.DrawnStroke(page, it->second->Serial());
}

bool Canvas::IsActive(uint64_t serial) const noexcept {
    return std::any_of(gestures.begin(), gestures.end(),
                       [serial](const auto& entry) { return entry.second->Serial() == serial; });
}

void Canvas::ForgetStrokeReferences() noexcept {
    for (auto& entry : gestures)
        entry.second->ForgetStroke();
}

// --- what changed, and its rendering ---

void Canvas::RepaintAll() {
    Invalidate(nullptr);
    Render();
}

void Canvas::PixelsChanged(const InkRect& area, float marginPixels) {
    const RECT r = CoveringRect(area, marginPixels);
    Invalidate(&r);
}

void Canvas::InkAreaChanged(const InkRect& area, float marginPixels) {
    PixelsChanged(mapping.ToCanvas(area), marginPixels);
}

void Canvas::InvalidateEraser() {
    PixelsChanged(eraser.Area(EraserSize()), EraserOutline::kReach);
}

void Canvas::TakeDirtyArea(std::vector<RECT>& areas) noexcept {
    if (!dirty)
        return;
    RECT area = dirtyRect;
    dirty = false;
    dirtyRect = RECT{0, 0, 0, 0};
    for (size_t i = 0; i < areas.size();) {
        RECT overlap;
        if (::IntersectRect(&overlap, &areas[i], &area)) {
            ::UnionRect(&area, &area, &areas[i]);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;  // the grown area may meet one passed already
        } else {
            ++i;
        }
    }
    areas.push_back(area);
}

void Canvas::FigureChanged(std::span<const InkPoint> before, const Stroke& figure, float reach) {
    for (const InkRect& box : ChangedBoxes(before, figure.Points(), figure.Width() / 2)) {
        const InkRect pixels = mapping.ToCanvas(box);
        pendingBands.push_back(
            {pixels.x - reach, pixels.y - reach, pixels.w + 2 * reach, pixels.h + 2 * reach});
    }
}

void Canvas::RenderChanges(std::vector<RECT> areas) {
    if (!pendingBands.empty()) {
        MergeBoxes(pendingBands);
        for (const InkRect& band : pendingBands)
            areas.push_back(CoveringRect(band, 0));
        pendingBands.clear();
    }
    RenderAreas(areas);
}

void Canvas::MessageDone() {
    RenderChanges(std::exchange(frameAreas, {}));
}

ShownInk Canvas::Shown() {
    return ShownInk{CurrentStrokes(), Width(), Height(), mapping,
                    [this](uint64_t serial) { return IsActive(serial); }};
}

void Canvas::CommitFinished() {
    layer.CommitFinished(Shown());
}

// --- the page, its history and the tool ---

void Canvas::HistoryChanged() {
    if (onUndoStateChanged)
        onUndoStateChanged();
}

void Canvas::FinishEraseStep() {
    if (!ink.Erasing())
        return;
    ink.FinishErase();
    HistoryChanged();
}

void Canvas::EndPointers() {
    const bool anyDown = !gestures.empty();
    FinishEraseStep();
    for (auto& entry : gestures)
        entry.second->Cancel();
    laser.EndAll(Now());
    ScheduleLaserFrame();
    input.EndAll();
    eraser.side = 0;
    gestures.clear();
    ScheduleDue();
    eraser.RestartTravel();
    if (anyDown && onPointersLifted)
        onPointersLifted();
}

bool Canvas::ApplyHistory(bool (InkDocument::*change)(PageKey)) {
    EndPointers();
    if (!(ink.*change)(page))
        return false;
    layer.Drop();
    RepaintAll();
    HistoryChanged();
    return true;
}

bool Canvas::Undo() {
    return ApplyHistory(&InkDocument::Undo);
}

bool Canvas::Redo() {
    return ApplyHistory(&InkDocument::Redo);
}

void Canvas::UndoByTap(uint64_t mark) {
    EndPointers();
    while (ink.NewestMark(page) > mark && ink.Revert(page)) {
    }
    ink.Undo(page);
    layer.Drop();
    Invalidate(nullptr);
    HistoryChanged();
}

void Canvas::ScheduleLaserFrame() {
    const std::optional<uint64_t> next = laser.NextFrameIn(Now());
    if (!Hwnd())
        return;
    if (!next) {
        if (laserTimer)
            ::KillTimer(Hwnd(), kLaserTimerId);
        laserTimer = false;
        return;
    }
    laserTimer = ::SetTimer(Hwnd(), kLaserTimerId, static_cast<UINT>(*next), nullptr) != 0;
}

void Canvas::OnLaserFrame() {
    // Each fading trail's area on its own: trails far apart do not repaint the ink
    // between them.
    std::vector<RECT> areas;
    for (const InkRect& area : laser.Advance(Now()))
        areas.push_back(CoveringRect(area, kInkReach));
    if (!areas.empty())
        RenderAreas(areas);
    ScheduleLaserFrame();
}

void Canvas::ScheduleDue() {
    std::optional<uint64_t> due;
    for (const auto& entry : gestures) {
        if (const std::optional<uint64_t> at = entry.second->DueAt())
            due = std::min(due.value_or(UINT64_MAX), *at);
    }
    if (!Hwnd())
        return;
    if (!due) {
        if (dueTimer)
            ::KillTimer(Hwnd(), kSmartPenTimerId);
        dueTimer = false;
        return;
    }
    const uint64_t now = Now();
    const uint64_t wait = *due > now ? *due - now : 1;
    dueTimer = ::SetTimer(Hwnd(), kSmartPenTimerId, static_cast<UINT>(wait), nullptr) != 0;
}

void Canvas::CheckDue() {
    const uint64_t now = Now();
    std::vector<PointerKey> due;
    for (const auto& [key, gesture] : gestures) {
        const std::optional<uint64_t> at = gesture->DueAt();
        if (at && *at <= now)
            due.push_back(key);
    }
    for (PointerKey key : due) {
        auto it = gestures.find(key);
        if (it != gestures.end())
            it->second->Due(now);
    }
    ScheduleDue();
}

void Canvas::SetMode(InkMode newMode) {
    mode = newMode;
    EndPointers();
    eraser.visible = false;
    SetClickThrough(mode == InkMode::None);
    RepaintAll();
}

void Canvas::SetPage(PageKey newPage) {
    if (newPage == page)
        return;
    EndPointers();
    laser.Clear();
    ScheduleLaserFrame();
    page = newPage;
    layer.Drop();
    RepaintAll();
    HistoryChanged();
}

void Canvas::RebindPage(PageKey from, PageKey to) {
    if (ink.Rebind(from, to))
        PageRebound(from, to);
}

void Canvas::PageRebound(PageKey from, PageKey to) {
    if (page != from)
        return;
    page = to;
    layer.Drop();
    RepaintAll();
    HistoryChanged();
}

void Canvas::SetSlideMapping(const SlideMapping& newMapping) {
    if (newMapping == mapping)
        return;
    // A line being drawn keeps its start on the slide; the pixels it was last
    // accepted at are those of the old mapping.
    for (auto& entry : gestures)
        entry.second->MappingChanged();
    mapping = newMapping;
    layer.Drop();
    RepaintAll();
}

void Canvas::InkChanged() {
    ForgetStrokeReferences();
    layer.Drop();
    RepaintAll();
    HistoryChanged();
}

void Canvas::ClearPage() {
    FinishEraseStep();
    if (ink.ClearPage(page)) {
        ForgetStrokeReferences();
        layer.Drop();
        HistoryChanged();
    }
    RepaintAll();
}

void Canvas::ClearAll() {
    EndPointers();
    laser.Clear();
    ScheduleLaserFrame();
    ink.ClearAll();
    layer.Drop();
    RepaintAll();
    HistoryChanged();
}

// --- the pointers' events ---

void Canvas::OnPointerEvent(const PointerEvent& event) {
    switch (event.type) {
        case PointerEventType::Press:
            Press(event);
            break;
        case PointerEventType::Move:
            if (auto it = gestures.find(event.key); it != gestures.end())
                it->second->Move(event);
            break;
        case PointerEventType::Release:
            Release(event);
            break;
        case PointerEventType::Withdraw:
            if (auto it = gestures.find(event.key); it != gestures.end())
                it->second->Withdraw();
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
    std::unique_ptr<Gesture> gesture = MakeGesture(*this, mode, Kind(), event);
    if (!gesture)
        return;
    if (event.role != PressRole::Held && onPointerDown)
        onPointerDown();
    std::unique_ptr<Gesture>& slot = gestures[event.key];
    if (slot)
        slot->Cancel();  // its release never came
    slot = std::move(gesture);
    slot->Press(event);
}

void Canvas::Release(const PointerEvent& event) {
    auto it = gestures.find(event.key);
    const bool wasDown = it != gestures.end();
    bool wasErasing = false;
    if (wasDown) {
        // Out of the map first: what its release sets off may end the pointers.
        const std::unique_ptr<Gesture> gesture = std::move(it->second);
        gestures.erase(it);
        wasErasing = gesture->Erases();
        gesture->Release(event);
    }
    if (std::none_of(gestures.begin(), gestures.end(),
                     [](const auto& entry) { return entry.second->FilledSerial() != 0; }))
        layer.ReleaseFiller();
    if (wasDown)
        CommitFinished();
    // The last pointer that erased let go: the drag is one step, the outline goes.
    if ((mode == InkMode::Eraser && gestures.empty()) || (wasErasing && !AnyErases())) {
        if (eraser.visible)
            InvalidateEraser();
        eraser.visible = false;
        eraser.RestartTravel();
        eraser.side = 0;
        FinishEraseStep();
    }
    if (wasDown && gestures.empty()) {
        if (onInkRests)
            onInkRests();
        if (onPointersLifted)
            onPointersLifted();
    }
    // A mouse button's up that will not come: what it ended shows now.
    if (event.lost && event.key == kMousePointer) {
        RenderChanges();
        if (::GetCapture() == Hwnd())
            ::ReleaseCapture();
    }
}

void Canvas::Hover(InkPoint at) {
    if (eraser.visible)
        InvalidateEraser();
    eraser.at = at;
    eraser.visible = true;
    InvalidateEraser();
    Render();
}

void Canvas::EraseAt(InkPoint at, bool pressed) {
    if (eraser.visible)
        InvalidateEraser();  // where the outline was shown until now
    eraser.at = at;
    eraser.visible = true;
    if (pressed)
        eraser.RestartTravel();
    const RECT changed = EraseStrokes(at);
    Invalidate(&changed);
    InvalidateEraser();
}

RECT Canvas::EraseStrokes(InkPoint p) {
    RECT changed{0, 0, 0, 0};
    StrokeList* list = CurrentStrokes();
    if (!list || list->empty() || !eraser.Travelled(p, EraserSize()))
        return changed;
    const bool layerWasCurrent = layer.HoldsAll(list->size());
    const InkPoint at = mapping.ToSlide(p.x, p.y);
    const std::optional<InkRect> area =
        ink.EraseAt(page, at.x, at.y, mapping.ToSlide(eraser.HalfWidth(EraserSize())),
                    mapping.ToSlide(eraser.HalfHeight(EraserSize())));
    if (!area)
        return changed;
    // The page's cut strokes are destroyed: no pointer may go on drawing into them.
    ForgetStrokeReferences();
    changed = CoveringRect(mapping.ToCanvas(*area), 1);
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
    std::vector<uint64_t> filled;
    for (const auto& entry : gestures) {
        if (const uint64_t serial = entry.second->FilledSerial())
            filled.push_back(serial);
    }
    layer.Paint(graphics, dibBits, clip, Shown(), filled);
    if (laser.Count() != 0) {
        const uint64_t now = Now();
        laser.Paint(graphics, ToInkRect(clip), now);
        graphics.Flush(Gdiplus::FlushIntentionSync);
        laser.BlendFading(static_cast<uint32_t*>(dibBits), Width(), Height(), clip, now);
    }
    if (eraser.visible)
        eraser.Paint(graphics, EraserSize());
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
            result = 1;
            return true;
        case WM_LBUTTONDOWN:
            if (!input.MouseDown(MousePoint(lParam),
                                 static_cast<uintptr_t>(::GetMessageExtraInfo()), Now()))
                return false;
            ::SetCapture(Hwnd());
            RenderChanges();
            return true;
        case WM_LBUTTONUP:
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
            if (mode == InkMode::Eraser && gestures.empty() && eraser.visible) {
                InvalidateEraser();
                eraser.visible = false;
                Render();
            }
            return false;
        case WM_TOUCH:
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
        const BOOL off = FALSE;
        for (FEEDBACK_TYPE feedback :
             {FEEDBACK_TOUCH_CONTACTVISUALIZATION, FEEDBACK_PEN_BARRELVISUALIZATION,
              FEEDBACK_PEN_TAP, FEEDBACK_PEN_DOUBLETAP, FEEDBACK_PEN_PRESSANDHOLD,
              FEEDBACK_PEN_RIGHTTAP, FEEDBACK_TOUCH_TAP, FEEDBACK_TOUCH_DOUBLETAP,
              FEEDBACK_TOUCH_PRESSANDHOLD, FEEDBACK_TOUCH_RIGHTTAP}) {
            set(Hwnd(), feedback, 0, sizeof(off), &off);
        }
    }
    SetClickThrough(true);
}

}  // namespace tpt
