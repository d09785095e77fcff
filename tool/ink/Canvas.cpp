#include "tool/ink/Canvas.h"

#include "tool/ink/PenStyle.h"
#include "tool/ink/ShapeOutline.h"
#include "tool/ink/ShapeRecogniser.h"
#include "tool/ink/TouchMapping.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tpt {

namespace {

// Pen points closer than this (|dx| + |dy|) to the last accepted one are dropped.
constexpr float kMinPointDistance = 1.5f;
constexpr float kDefaultRatio = 0.008f;
// Black at alpha 1: invisible, yet the window catches input over its whole area. The
// same value premultiplied.
constexpr uint32_t kClearColor = 0x01000000;
// How far a filled outline's pixels may reach beyond its geometry: vertex rounding,
// the half-pixel offset and anti-aliasing.
constexpr float kInkReach = 3.0f;
// A smart-pen pointer that stays this close (pixels) to where it came to rest is held still.
constexpr float kHoldRadius = 4.0f;
// The same for the eraser outline, whose border is a 2 px pen.
constexpr float kEraserReach = 4.0f;

float MouseX(LPARAM lParam) {
    return static_cast<float>(static_cast<short>(LOWORD(lParam)));
}
float MouseY(LPARAM lParam) {
    return static_cast<float>(static_cast<short>(HIWORD(lParam)));
}

// The canvas window in physical pixels, as two inclusive corners matching logical.
// The program declares no DPI awareness, so on a scaled display its window
// coordinates are logical while TOUCHINPUT is in physical pixels. The window's own
// logical-to-physical conversion gives both corners in physical pixels; a linear map
// between the two spans then keeps the hundredths of a pixel that converting every
// contact with PhysicalToLogicalPointForPerMonitorDPI (integer POINTs) would lose, and
// costs two calls per message instead of one per contact. Where the conversion fails
// the display counts as unscaled.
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

void DrawStrokes(Gdiplus::Graphics& graphics, StrokeList& list, size_t first, size_t end,
                 const RECT& area, const SlideMapping& mapping) {
    if (first >= end || first >= list.size())
        return;
    const InkRect box = mapping.ToSlide(ToInkRect(area));
    const float reach = mapping.ToSlide(kInkReach);
    Gdiplus::Matrix before;
    graphics.GetTransform(&before);
    graphics.TranslateTransform(mapping.left, mapping.top);
    graphics.ScaleTransform(mapping.scale, mapping.scale);
    Gdiplus::SolidBrush brush(ArgbColor(0));
    for (size_t i = first; i < end && i < list.size(); ++i) {
        Stroke& stroke = list[i].stroke;
        if (std::unique_ptr<Gdiplus::GraphicsPath> outline = stroke.OutlineWithin(box, reach)) {
            brush.SetColor(ArgbColor(stroke.Color()));
            graphics.FillPath(&brush, outline.get());
        }
    }
    graphics.SetTransform(&before);
}

Canvas::Canvas(Settings& settingsRecord, InkDocument& document)
    : settings(settingsRecord), ink(document) {
    clearColor = kClearColor;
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

const Stroke* Canvas::ActiveStroke(PointerKey key) const {
    return const_cast<Canvas*>(this)->FindActiveStroke(key);
}

Stroke* Canvas::FindActiveStroke(PointerKey key) {
    auto active = activeStrokes.find(key);
    if (active == activeStrokes.end() || active->second == kNoStroke)
        return nullptr;
    return ink.DrawnStroke(page, active->second);
}

bool Canvas::IsActive(uint64_t serial) const noexcept {
    for (const auto& entry : activeStrokes) {
        if (entry.second == serial)
            return true;
    }
    return false;
}

void Canvas::ForgetStrokeReferences() noexcept {
    for (auto& entry : activeStrokes)
        entry.second = kNoStroke;
}

void Canvas::RepaintAll() {
    Invalidate(nullptr);
    Render();
}

void Canvas::InvalidatePixels(const InkRect& area, float marginPixels) {
    const RECT r = CoveringRect(area, marginPixels);
    Invalidate(&r);
}

void Canvas::InvalidateInk(const InkRect& area, float marginPixels) {
    InvalidatePixels(mapping.ToCanvas(area), marginPixels);
}

void Canvas::InvalidateEraser() {
    const InkRect outline{eraserPos.x - EraserHalfWidth(), eraserPos.y - EraserHalfHeight(),
                          2 * EraserHalfWidth(), 2 * EraserHalfHeight()};
    InvalidatePixels(outline, kEraserReach);
}

void Canvas::InvalidateChange(std::span<const InkPoint> before, const Stroke& figure) {
    for (const InkRect& box : ChangedBoxes(before, figure.Points(), figure.Width() / 2))
        pendingBands.push_back(mapping.ToCanvas(box));
}

void Canvas::RenderChanges() {
    if (pendingBands.empty()) {
        Render();
        return;
    }
    MergeBoxes(pendingBands);
    std::vector<RECT> areas;
    areas.reserve(pendingBands.size());
    for (const InkRect& band : pendingBands)
        areas.push_back(CoveringRect(band, kInkReach));
    pendingBands.clear();
    RenderAreas(areas);
}

void Canvas::RebuildLayer() {
    layerValid = false;
    if (!layer.Resize(Width(), Height()))
        return;
    const RECT all{0, 0, Width(), Height()};
    layer.Fill(all, kClearColor);
    committed = 0;
    if (StrokeList* list = CurrentStrokes()) {
        while (committed < list->size() && !IsActive((*list)[committed].serial))
            ++committed;
        if (committed > 0) {
            std::unique_ptr<Gdiplus::Graphics> graphics = layer.Draw(all);
            if (!graphics)
                return;
            DrawStrokes(*graphics, *list, 0, committed, all, mapping);
        }
    }
    layerValid = true;
}

void Canvas::RedrawLayerArea(const RECT& area) {
    if (!layerValid)
        return;
    layer.Fill(area, kClearColor);
    StrokeList* list = CurrentStrokes();
    if (!list || committed == 0)
        return;
    std::unique_ptr<Gdiplus::Graphics> graphics = layer.Draw(area);
    if (!graphics) {
        DropLayer();
        return;
    }
    DrawStrokes(*graphics, *list, 0, committed, area, mapping);
}

void Canvas::CommitFinished() {
    if (!layerValid)
        return;  // the next paint rebuilds it
    if (layer.Width() != Width() || layer.Height() != Height()) {
        DropLayer();
        return;
    }
    StrokeList* list = CurrentStrokes();
    if (!list)
        return;
    size_t end = committed;
    while (end < list->size() && !IsActive((*list)[end].serial))
        ++end;
    if (end == committed)
        return;
    const RECT all{0, 0, Width(), Height()};
    std::unique_ptr<Gdiplus::Graphics> graphics = layer.Draw(all);
    if (!graphics) {
        DropLayer();
        return;
    }
    DrawStrokes(*graphics, *list, committed, end, all, mapping);
    committed = end;
}

PenKind Canvas::Kind() const noexcept {
    const int32_t kind = settings.penKind;
    return IsPenKind(kind) ? static_cast<PenKind>(kind) : PenKindPen;
}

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
    FinishEraseStep();
    laser.EndAll(Now());
    ScheduleLaserFrame();
    for (const auto& [key, serial] : activeStrokes)
        FinishStroke(key);
    pointers.EndGesture();
    activeStrokes.clear();
    lastPoints.clear();
    figures.clear();
    holds.clear();
    ScheduleHoldCheck();
    hasLastErase = false;
}

bool Canvas::ApplyHistory(bool (InkDocument::*change)(PageKey)) {
    EndPointers();
    if (!(ink.*change)(page))
        return false;
    DropLayer();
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

void Canvas::UndoByTap() {
    EndPointers();
    while (ink.NewestMark(page) > pointers.GestureMark() && ink.Revert(page)) {
    }
    ink.Undo(page);
    DropLayer();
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

void Canvas::ScheduleHoldCheck() {
    std::optional<uint64_t> due;
    for (const auto& [key, hold] : holds) {
        if (!hold.tried)
            due = std::min(due.value_or(UINT64_MAX), hold.since + kSmartPenHoldMs);
    }
    if (!Hwnd())
        return;
    if (!due) {
        if (holdTimer)
            ::KillTimer(Hwnd(), kSmartPenTimerId);
        holdTimer = false;
        return;
    }
    const uint64_t now = Now();
    const uint64_t wait = *due > now ? *due - now : 1;
    holdTimer = ::SetTimer(Hwnd(), kSmartPenTimerId, static_cast<UINT>(wait), nullptr) != 0;
}

void Canvas::CheckHolds() {
    const uint64_t now = Now();
    std::vector<PointerKey> due;
    for (const auto& [key, hold] : holds) {
        if (!hold.tried && now - hold.since >= kSmartPenHoldMs)
            due.push_back(key);
    }
    for (PointerKey key : due)
        Straighten(key);
    ScheduleHoldCheck();
}

void Canvas::Straighten(PointerKey key) {
    auto hold = holds.find(key);
    if (hold == holds.end())
        return;
    hold->second.tried = true;
    auto active = activeStrokes.find(key);
    Stroke* stroke = FindActiveStroke(key);
    if (!stroke)
        return;
    const std::optional<RecognisedShape> shape = RecogniseShape(stroke->Points());
    if (!shape)
        return;  // close to no figure: it stays as drawn, and may be drawn on
    Stroke figure =
        FigureStroke(ShapePoints(*shape, kLineSpacing), stroke->Color(), stroke->Width());
    InvalidateInk(stroke->Bounds(), kInkReach);
    InvalidateInk(figure.Bounds(), kInkReach);
    if (!ink.ReplaceStroke(page, active->second, std::move(figure)))
        return;
    // The figure is finished: the pointer draws no more until it is lifted.
    active->second = kNoStroke;
    holds.erase(hold);
    CommitFinished();
    HistoryChanged();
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

void Canvas::SetMode(InkMode newMode) {
    mode = newMode;
    EndPointers();
    eraserVisible = false;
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
    DropLayer();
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
    DropLayer();
    RepaintAll();
    HistoryChanged();
}

void Canvas::SetSlideMapping(const SlideMapping& newMapping) {
    if (newMapping == mapping)
        return;
    // A line being drawn keeps its start on the slide; the pixels it was last
    // accepted at are those of the old mapping.
    lastPoints.clear();
    mapping = newMapping;
    DropLayer();
    RepaintAll();
}

void Canvas::InkChanged() {
    ForgetStrokeReferences();
    DropLayer();
    RepaintAll();
    HistoryChanged();
}

void Canvas::ClearPage() {
    FinishEraseStep();
    if (ink.ClearPage(page)) {
        ForgetStrokeReferences();
        DropLayer();
        HistoryChanged();
    }
    RepaintAll();
}

void Canvas::ClearAll() {
    EndPointers();
    laser.Clear();
    ScheduleLaserFrame();
    ink.ClearAll();
    DropLayer();
    RepaintAll();
    HistoryChanged();
}

void Canvas::EndLostContacts() {
    const std::vector<PointerKey> lost = pointers.LostContacts(
        Now(), [this](PointerKey key) { return activeStrokes.count(key) != 0; });
    for (PointerKey key : lost)
        PointerUp(key);
}

void Canvas::PointerDown(PointerKey key, float px, float py) {
    EndLostContacts();
    if (mode == InkMode::Pen) {
        if (onPointerDown)
            onPointerDown();
        const PenKind kind = Kind();
        lastPoints[key] = {px, py};
        figures.erase(key);
        if (kind == PenKindLaser) {
            activeStrokes[key] = kNoStroke;
            InvalidatePixels(laser.Begin(key, {px, py}, settings.penColor, PenWidth(), Now()), 1);
            return;
        }
        const InkPoint at = mapping.ToSlide(px, py);
        Stroke stroke = StartStroke(kind, at, settings.penColor, mapping.ToSlide(PenWidth()));
        const InkRect dot = stroke.Bounds();
        activeStrokes[key] = ink.BeginStroke(page, std::move(stroke));
        if (IsDraggedFigure(kind))
            figures[key] = Figure{kind, at, at};
        holds.erase(key);
        if (kind == PenKindSmart) {
            holds[key] = Hold{{px, py}, Now(), false};
            ScheduleHoldCheck();
        }
        HistoryChanged();
        InvalidateInk(dot, 1);
    } else if (mode == InkMode::Eraser) {
        if (onPointerDown)
            onPointerDown();
        activeStrokes[key] = kNoStroke;
        if (eraserVisible)
            InvalidateEraser();  // where the outline was shown until now
        eraserPos = {px, py};
        eraserVisible = true;
        hasLastErase = false;
        const RECT changed = EraseAt(px, py);
        Invalidate(&changed);
        InvalidateEraser();
    }
}

void Canvas::PointerMove(PointerKey key, float px, float py) {
    if (mode == InkMode::Pen) {
        const bool laserTrail = laser.Drawing(key);
        Stroke* stroke = laserTrail ? nullptr : FindActiveStroke(key);
        if (!stroke && !laserTrail)
            return;
        auto last = lastPoints.find(key);
        if (last != lastPoints.end() &&
            std::fabs(py - last->second.y) + std::fabs(px - last->second.x) < kMinPointDistance) {
            return;
        }
        lastPoints[key] = {px, py};
        if (laserTrail) {
            if (const std::optional<InkRect> changed = laser.Extend(key, {px, py}))
                InvalidatePixels(*changed, kInkReach);
            return;
        }
        auto hold = holds.find(key);
        if (hold != holds.end() &&
            std::hypot(px - hold->second.at.x, py - hold->second.at.y) > kHoldRadius) {
            hold->second = Hold{{px, py}, Now(), false};
            ScheduleHoldCheck();
        }
        ink.StrokeChanged();
        const InkPoint at = mapping.ToSlide(px, py);
        auto figure = figures.find(key);
        if (figure != figures.end()) {
            // The whole figure moves: where it was and where it is now.
            Figure& f = figure->second;
            f.end = at;
            if (f.kind == PenKindLine) {
                InvalidateInk(stroke->Bounds(), kInkReach);
                *stroke = LiveLine(f.start, f.end, stroke->Color(), stroke->Width());
                InvalidateInk(stroke->Bounds(), kInkReach);
                return;
            }
            const std::vector<InkPoint> before = stroke->Points();
            *stroke = LiveFigure(f.kind, f.start, f.end, stroke->Color(), stroke->Width());
            InvalidateChange(before, *stroke);
            return;
        }
        const InkRect changed = stroke->AddPoint(at);
        InvalidateInk(changed, kInkReach);
    } else if (mode == InkMode::Eraser) {
        if (!activeStrokes.count(key))
            return;
        InvalidateEraser();
        eraserPos = {px, py};
        const RECT changed = EraseAt(px, py);
        Invalidate(&changed);
        InvalidateEraser();
    }
}

void Canvas::FinishStroke(PointerKey key) {
    auto active = activeStrokes.find(key);
    if (active == activeStrokes.end() || active->second == kNoStroke)
        return;
    Stroke* stroke = FindActiveStroke(key);
    if (!stroke)
        return;
    auto figure = figures.find(key);
    if (figure != figures.end() && figure->second.kind == PenKindLine &&
        stroke->Points().size() >= 2) {
        // Kept with points all along, so that the eraser can cut it anywhere. (The
        // other figures are shown as they are kept.)
        const Figure& f = figure->second;
        InvalidateInk(stroke->Bounds(), kInkReach);
        *stroke = StoredLine(f.start, f.end, stroke->Color(), stroke->Width());
        InvalidateInk(stroke->Bounds(), kInkReach);
    }
    stroke->Compact();
}

void Canvas::PointerUp(PointerKey key) {
    // Held long enough, even if the timer has not come yet.
    auto hold = holds.find(key);
    if (hold != holds.end() && !hold->second.tried && Now() - hold->second.since >= kSmartPenHoldMs)
        Straighten(key);
    if (holds.erase(key))
        ScheduleHoldCheck();
    FinishStroke(key);
    auto active = activeStrokes.find(key);
    if (laser.Drawing(key)) {
        laser.End(key, Now());
        ScheduleLaserFrame();
    }
    figures.erase(key);
    const bool wasDown = active != activeStrokes.end();
    if (wasDown)
        activeStrokes.erase(active);
    lastPoints.erase(key);
    pointers.Lifted(key);
    if (wasDown)
        CommitFinished();
    if (mode == InkMode::Eraser && activeStrokes.empty()) {
        if (eraserVisible)
            InvalidateEraser();
        eraserVisible = false;
        hasLastErase = false;
        FinishEraseStep();
    }
    if (wasDown && activeStrokes.empty() && onInkRests)
        onInkRests();
}

void Canvas::EndMouseStroke() {
    if (!activeStrokes.count(kMousePointer))
        return;
    PointerUp(kMousePointer);
    RenderChanges();
    if (::GetCapture() == Hwnd())
        ::ReleaseCapture();
}

RECT Canvas::EraseAt(float px, float py) {
    RECT changed{0, 0, 0, 0};
    StrokeList* list = CurrentStrokes();
    if (!list || list->empty())
        return changed;
    const float ah = EraserHalfHeight();
    if (hasLastErase && std::hypot(px - lastErasePos.x, py - lastErasePos.y) < 0.35f * ah)
        return changed;
    lastErasePos = {px, py};
    hasLastErase = true;

    const bool layerWasCurrent = layerValid && committed == list->size();
    const InkPoint at = mapping.ToSlide(px, py);
    const std::optional<InkRect> area =
        ink.EraseAt(page, at.x, at.y, mapping.ToSlide(EraserHalfWidth()), mapping.ToSlide(ah));
    if (!area)
        return changed;
    // The page's cut strokes are destroyed: no pointer may go on drawing into them.
    ForgetStrokeReferences();
    changed = CoveringRect(mapping.ToCanvas(*area), 1);
    if (layerWasCurrent) {
        committed = CurrentStrokes()->size();
        RedrawLayerArea(changed);
    } else {
        DropLayer();
        changed = RECT{0, 0, Width(), Height()};
    }
    return changed;
}

void Canvas::Paint(Gdiplus::Graphics& graphics, const RECT& clip) {
    const bool whole =
        clip.left <= 0 && clip.top <= 0 && clip.right >= Width() && clip.bottom >= Height();
    if (whole || !layerValid || layer.Width() != Width() || layer.Height() != Height())
        RebuildLayer();
    size_t first = 0;
    if (layerValid) {
        // What GDI+ has drawn so far must be in the pixels before they are overwritten.
        graphics.Flush(Gdiplus::FlushIntentionSync);
        layer.CopyTo(dibBits, clip);
        first = committed;
    }
    if (StrokeList* list = CurrentStrokes())
        DrawStrokes(graphics, *list, first, list->size(), clip, mapping);
    if (laser.Count() != 0) {
        const uint64_t now = Now();
        laser.Paint(graphics, ToInkRect(clip), now);
        graphics.Flush(Gdiplus::FlushIntentionSync);
        laser.BlendFading(static_cast<uint32_t*>(dibBits), Width(), Height(), clip, now);
    }
    if (mode == InkMode::Eraser && eraserVisible)
        PaintEraser(graphics);
}

void Canvas::PaintEraser(Gdiplus::Graphics& graphics) const {
    const float aw = EraserHalfWidth();
    const float ah = EraserHalfHeight();
    const float d = 0.9f * ah;
    const float left = eraserPos.x - aw;
    const float top = eraserPos.y - ah;
    Gdiplus::GraphicsPath outline;
    outline.AddArc(left, top, d, d, 180, 90);
    outline.AddArc(left + 2 * aw - d, top, d, d, 270, 90);
    outline.AddArc(left + 2 * aw - d, top + 2 * ah - d, d, d, 0, 90);
    outline.AddArc(left, top + 2 * ah - d, d, d, 90, 90);
    outline.CloseFigure();
    Gdiplus::SolidBrush fill(ArgbColor(0x3CFFFFFF));
    graphics.FillPath(&fill, &outline);
    Gdiplus::Pen border(ArgbColor(0xEBFFFFFF), 2.0f);
    graphics.DrawPath(&border, &outline);
}

bool Canvas::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_LBUTTONDOWN:
            // A finger's synthesised mouse press: the touch has drawn already.
            if (pointers.MouseFromTouch(Now()))
                return false;
            ::SetCapture(Hwnd());
            PointerDown(kMousePointer, MouseX(lParam), MouseY(lParam));
            RenderChanges();
            return true;
        case WM_LBUTTONUP:
            // A figure ends where the button is released, even when the last mouse
            // move before it came from somewhere short of that.
            if (figures.count(kMousePointer))
                PointerMove(kMousePointer, MouseX(lParam), MouseY(lParam));
            PointerUp(kMousePointer);
            RenderChanges();
            ::ReleaseCapture();
            return true;
        case WM_CAPTURECHANGED:
            // Alt+Tab, a locked session or another window taking the capture: the
            // button-up goes elsewhere, so the stroke ends here.
            if (reinterpret_cast<HWND>(lParam) != Hwnd())
                EndMouseStroke();
            return false;
        case WM_MOUSEMOVE:
            return OnMouseMove(wParam, lParam);
        case WM_MOUSELEAVE:
            mouseTracking = false;
            if (mode == InkMode::Eraser && activeStrokes.empty() && eraserVisible) {
                InvalidateEraser();
                eraserVisible = false;
                Render();
            }
            return false;
        case WM_TOUCH:
            return OnTouch(wParam, lParam);
        case WM_TIMER:
            if (wParam == kSmartPenTimerId) {
                CheckHolds();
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

bool Canvas::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    if (!mouseTracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = Hwnd();
        track.dwHoverTime = 0;
        ::TrackMouseEvent(&track);
        mouseTracking = true;
    }
    // The button was released where the canvas could not see it.
    if (!(wParam & MK_LBUTTON))
        EndMouseStroke();
    if (pointers.MouseFromTouch(Now()))
        return false;
    const float px = MouseX(lParam), py = MouseY(lParam);
    if (mode == InkMode::Eraser && activeStrokes.empty()) {
        // Hovering: the outline follows the mouse.
        if (eraserVisible)
            InvalidateEraser();
        eraserPos = {px, py};
        eraserVisible = true;
        InvalidateEraser();
        Render();
        return false;
    }
    PointerMove(kMousePointer, px, py);
    RenderChanges();
    return true;
}

bool Canvas::OnTouch(WPARAM wParam, LPARAM lParam) {
    const UINT count = LOWORD(wParam);
    auto handle = reinterpret_cast<HTOUCHINPUT>(lParam);
    std::vector<TOUCHINPUT> inputs(count);
    if (!::GetTouchInputInfo(handle, count, inputs.data(), sizeof(TOUCHINPUT)))
        return false;
    try {
        HandleTouchInputs(inputs);
    } catch (...) {
        // The contacts read so far have been applied; the handle is closed all the same.
    }
    ::CloseTouchInputHandle(handle);
    return true;
}

void Canvas::HandleTouchInputs(std::span<const TOUCHINPUT> inputs) {
    const uint64_t now = Now();
    const RECT logical{X(), Y(), X() + Width() - 1, Y() + Height() - 1};
    const RECT physical = PhysicalSpan(Hwnd(), logical);
    pointers.SetGestureTravel(std::max(12.0f, 0.03f * static_cast<float>(Height())));
    bool tapped = false;
    for (const TOUCHINPUT& input : inputs)
        pointers.Seen(TouchPointer(input.dwID), now);
    // Before the presses: a contact gone missing is not part of their gesture.
    EndLostContacts();
    for (const TOUCHINPUT& input : inputs) {
        const PointerKey key = TouchPointer(input.dwID);
        const InkPoint p = TouchToCanvas(input.x, input.y, logical, physical);
        if (input.dwFlags & TOUCHEVENTF_DOWN) {
            pointers.GestureDown(input.dwID, p, now, ink.NewestMark(page));
            PointerDown(key, p.x, p.y);
        } else if (input.dwFlags & TOUCHEVENTF_MOVE) {
            pointers.GestureMove(input.dwID, p);
            PointerMove(key, p.x, p.y);
        } else if (input.dwFlags & TOUCHEVENTF_UP) {
            PointerUp(key);
            tapped = pointers.GestureUp(input.dwID, now) || tapped;
        }
    }
    EndLostContacts();
    if (tapped && mode != InkMode::None)
        UndoByTap();
    // One render for the whole message, however many contacts it carried.
    RenderChanges();
}

void Canvas::OnCreated() {
    ::RegisterTouchWindow(Hwnd(), 0);
    SetClickThrough(true);
}

}  // namespace tpt
