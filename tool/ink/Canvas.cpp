#include "tool/ink/Canvas.h"

#include "common/WinHandles.h"
#include "tool/ink/PenStyle.h"
#include "tool/ink/PointerApi.h"
#include "tool/ink/ShapeOutline.h"
#include "tool/ink/ShapeRecogniser.h"
#include "tool/ink/TouchMapping.h"

#include <tpcshrd.h>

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
// The same for what the filler draws, exact but for the pixel an edge passes through
// (and the dot a figure starts as, drawn by GDI+ at the width of the pen).
constexpr float kFilledReach = 1.5f;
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

void Canvas::InvalidateChange(std::span<const InkPoint> before, const Stroke& figure, float reach) {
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
    const bool anyDown = !activeStrokes.empty();
    FinishEraseStep();
    laser.EndAll(Now());
    ScheduleLaserFrame();
    for (const auto& [key, serial] : activeStrokes)
        FinishStroke(key);
    pointers.EndGesture();
    erasingPointers.clear();
    eraserSide = 0;
    palm.Reset();
    activeStrokes.clear();
    lastPoints.clear();
    figures.clear();
    holds.clear();
    ScheduleHoldCheck();
    hasLastErase = false;
    if (anyDown && onPointersLifted)
        onPointersLifted();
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

void Canvas::PointerDown(PointerKey key, float px, float py, float pressure, bool erase) {
    EndLostContacts();
    if (mode == InkMode::None)
        return;
    if (erase || mode == InkMode::Eraser) {
        EraseDown(key, px, py);
        return;
    }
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
    Stroke stroke = StartStroke(kind, at, settings.penColor, mapping.ToSlide(PenWidth()), pressure);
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
}

void Canvas::EraseDown(PointerKey key, float px, float py) {
    if (onPointerDown)
        onPointerDown();
    activeStrokes[key] = kNoStroke;
    erasingPointers.insert(key);
    lastPoints.erase(key);
    figures.erase(key);
    holds.erase(key);
    if (eraserVisible)
        InvalidateEraser();  // where the outline was shown until now
    eraserPos = {px, py};
    eraserVisible = true;
    hasLastErase = false;
    const RECT changed = EraseAt(px, py);
    Invalidate(&changed);
    InvalidateEraser();
}

void Canvas::PointerMove(PointerKey key, float px, float py, float pressure) {
    if (erasingPointers.count(key)) {
        EraseMove(key, px, py);
        return;
    }
    if (mode != InkMode::Pen)
        return;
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
        InvalidateChange(before, *stroke, kFilledReach);
        return;
    }
    const InkRect changed = stroke->AddPoint(at, pressure);
    InvalidateInk(changed, kInkReach);
}

void Canvas::EraseMove(PointerKey key, float px, float py) {
    if (!activeStrokes.count(key))
        return;
    InvalidateEraser();
    eraserPos = {px, py};
    const RECT changed = EraseAt(px, py);
    Invalidate(&changed);
    InvalidateEraser();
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
    } else if (figure != figures.end()) {
        // Filled by the canvas while dragged; drawn from now on as all ink is.
        InvalidateChange({}, *stroke, kInkReach);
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
    if (figures.empty())
        filler.Release();  // a full-screen figure's cells are megabytes
    const bool wasErasing = erasingPointers.erase(key) != 0;
    if (key.kind == kTouchPointerKind)
        palm.Up(static_cast<uint32_t>(key.id));
    const bool wasDown = active != activeStrokes.end();
    if (wasDown)
        activeStrokes.erase(active);
    lastPoints.erase(key);
    pointers.Lifted(key);
    if (wasDown)
        CommitFinished();
    // The last pointer that erased let go: the drag is one step, the outline goes.
    if ((mode == InkMode::Eraser && activeStrokes.empty()) ||
        (wasErasing && erasingPointers.empty())) {
        if (eraserVisible)
            InvalidateEraser();
        eraserVisible = false;
        hasLastErase = false;
        eraserSide = 0;
        FinishEraseStep();
    }
    if (wasDown && activeStrokes.empty()) {
        if (onInkRests)
            onInkRests();
        if (onPointersLifted)
            onPointersLifted();
    }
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
    } else {
        // The base left the clear to the layer's copy (PaintFillsClip), which
        // cannot be had.
        graphics.Clear(ArgbColor(kClearColor));
    }
    if (StrokeList* list = CurrentStrokes())
        DrawLive(graphics, *list, first, clip);
    if (laser.Count() != 0) {
        const uint64_t now = Now();
        laser.Paint(graphics, ToInkRect(clip), now);
        graphics.Flush(Gdiplus::FlushIntentionSync);
        laser.BlendFading(static_cast<uint32_t*>(dibBits), Width(), Height(), clip, now);
    }
    if (eraserVisible)
        PaintEraser(graphics);
}

void Canvas::DrawLive(Gdiplus::Graphics& graphics, StrokeList& list, size_t first,
                      const RECT& clip) {
    std::vector<uint64_t> dragged;
    for (const auto& [key, figure] : figures) {
        auto active = activeStrokes.find(key);
        if (figure.kind != PenKindLine && active != activeStrokes.end())
            dragged.push_back(active->second);
    }
    size_t from = first;
    for (size_t i = first; i < list.size() && !dragged.empty(); ++i) {
        if (std::find(dragged.begin(), dragged.end(), list[i].serial) == dragged.end() ||
            list[i].stroke.Points().size() < 2)
            continue;
        DrawStrokes(graphics, list, from, i, clip, mapping);
        // What GDI+ has drawn so far must be in the pixels the filler blends over.
        graphics.Flush(Gdiplus::FlushIntentionSync);
        FillFigure(list[i].stroke, clip);
        from = i + 1;
    }
    DrawStrokes(graphics, list, from, list.size(), clip, mapping);
}

void Canvas::FillFigure(Stroke& figure, const RECT& clip) {
    const InkRect area = mapping.ToSlide(ToInkRect(clip));
    const std::vector<SampleRange> runs = figure.RunsWithin(area, mapping.ToSlide(kInkReach));
    if (runs.empty())
        return;
    const RECT bounds = CoveringRect(mapping.ToCanvas(figure.Bounds()), 0);
    const PixelBox box{std::max({clip.left, bounds.left, 0L}), std::max({clip.top, bounds.top, 0L}),
                       std::min({clip.right, bounds.right, static_cast<LONG>(Width())}),
                       std::min({clip.bottom, bounds.bottom, static_cast<LONG>(Height())})};
    if (box.right <= box.left || box.bottom <= box.top)
        return;
    filler.Begin(box);
    for (const SampleRange& run : runs) {
        std::vector<InkPoint> polygon = figure.RunPolygon(run);
        for (InkPoint& p : polygon)
            p = mapping.ToCanvas(p);
        filler.AddPolygon(polygon);
    }
    filler.Composite(static_cast<uint32_t*>(dibBits), Width(), figure.Color());
}

bool Canvas::PaintFillsClip() const noexcept {
    return true;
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
            // A finger's or a pen's synthesised mouse press: it has drawn already.
            if (pointers.MouseFromTouch(Now()) || PromotedMouseRead())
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
        case WM_POINTERDOWN:
        case WM_POINTERUPDATE:
        case WM_POINTERUP:
            if (!OnPointer(wParam))
                return false;
            result = 0;
            return true;
        case WM_POINTERCAPTURECHANGED: {
            // Another window took the pointer: its up goes there.
            const UINT32 id = GET_POINTERID_WPARAM(wParam);
            PointerUp(PenPointer(id));
            PointerUp(TouchPointer(id));
            RenderChanges();
            return false;
        }
        case WM_TABLET_QUERYSYSTEMGESTURESTATUS:
            result = static_cast<LRESULT>(SystemGestureStatus(mode != InkMode::None));
            return true;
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
    if (PromotedMouseRead())
        return false;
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

bool Canvas::PromotedMouseRead() const noexcept {
    if (!penPointers && !touchPointers)
        return false;
    return MouseAlreadyRead(MouseOriginOf(static_cast<uintptr_t>(::GetMessageExtraInfo())),
                            penPointers, touchPointers);
}

InkPoint Canvas::ToCanvasPoint(const PointerSample& sample, const RECT& logical,
                               const RECT& physical) const noexcept {
    if (!sample.physical)
        return {sample.x - static_cast<float>(X()), sample.y - static_cast<float>(Y())};
    return TouchToCanvas(std::lround(sample.x * 100), std::lround(sample.y * 100), logical,
                         physical);
}

void Canvas::HandleTouchInputs(std::span<const TOUCHINPUT> inputs) {
    std::vector<PointerSample> samples;
    samples.reserve(inputs.size());
    for (const TOUCHINPUT& input : inputs) {
        samples.push_back(DecodeTouchInput(input));
        samples.back().source = PointerSource::Touch;
    }
    HandleTouchSamples(samples);
}

void Canvas::HandlePointerSamples(std::span<const PointerSample> samples) {
    std::vector<PointerSample> pens, touches;
    for (const PointerSample& sample : samples) {
        if (sample.source == PointerSource::Pen)
            pens.push_back(sample);
        else if (sample.source == PointerSource::Touch)
            touches.push_back(sample);
    }
    if (!pens.empty()) {
        penPointers = true;
        HandlePenSamples(pens);
    }
    if (!touches.empty()) {
        touchPointers = true;
        HandleTouchSamples(touches);
    }
}

void Canvas::HandlePenSamples(std::span<const PointerSample> samples) {
    const RECT logical{X(), Y(), X() + Width() - 1, Y() + Height() - 1};
    const RECT physical = PhysicalSpan(Hwnd(), logical);
    for (const PointerSample& sample : samples) {
        const PointerKey key = PenPointer(sample.id);
        const InkPoint p = ToCanvasPoint(sample, logical, physical);
        switch (sample.action) {
            case PointerAction::Down:
                // The eraser end, or the barrel button held as the pen touches,
                // erases whatever the tool; the tool stays what it is.
                PointerDown(key, p.x, p.y, sample.pressure, sample.eraser || sample.barrel);
                break;
            case PointerAction::Move:
                PointerMove(key, p.x, p.y, sample.pressure);
                break;
            case PointerAction::Up:
            case PointerAction::Cancel:
                PointerUp(key);
                break;
            case PointerAction::Hover:
                break;
        }
    }
    RenderChanges();
}

void Canvas::TakeBack(PointerKey key) {
    auto active = activeStrokes.find(key);
    if (active == activeStrokes.end() || active->second == kNoStroke)
        return;
    if (const Stroke* stroke = FindActiveStroke(key))
        InvalidateInk(stroke->Bounds(), kInkReach);
    const uint64_t serial = active->second;
    active->second = kNoStroke;
    lastPoints.erase(key);
    figures.erase(key);
    holds.erase(key);
    // Still being drawn, so not yet in the layer: the layer's strokes stay as they are.
    if (ink.Withdraw(page, serial))
        HistoryChanged();
}

void Canvas::UpdatePalmThreshold() {
    const HMONITOR monitor =
        Hwnd() ? ::MonitorFromWindow(Hwnd(), MONITOR_DEFAULTTONEAREST) : nullptr;
    if (palmThresholdKnown && monitor == palmMonitor)
        return;
    palmMonitor = monitor;
    palmThresholdKnown = true;
    float threshold = PalmEraser::kDefaultThreshold;
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (monitor && ::GetMonitorInfoW(monitor, &info)) {
        // The monitor's own device context gives its physical size (from its EDID).
        UniqueMemoryDc dc(::CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr));
        if (dc) {
            threshold = tpt::PalmAreaThreshold(::GetDeviceCaps(dc.get(), HORZSIZE),
                                               ::GetDeviceCaps(dc.get(), VERTSIZE),
                                               info.rcMonitor.right - info.rcMonitor.left,
                                               info.rcMonitor.bottom - info.rcMonitor.top);
        }
    }
    palm.SetThreshold(threshold);
}

float Canvas::PalmAreaThreshold() {
    UpdatePalmThreshold();
    return palm.Threshold();
}

void Canvas::HandleTouchSamples(std::span<const PointerSample> samples) {
    const uint64_t now = Now();
    const RECT logical{X(), Y(), X() + Width() - 1, Y() + Height() - 1};
    const RECT physical = PhysicalSpan(Hwnd(), logical);
    // Contact extents given in physical pixels shrink as positions do.
    float scaleX = 1, scaleY = 1;
    if (physical.right > physical.left && physical.bottom > physical.top) {
        scaleX = static_cast<float>(logical.right - logical.left) /
                 static_cast<float>(physical.right - physical.left);
        scaleY = static_cast<float>(logical.bottom - logical.top) /
                 static_cast<float>(physical.bottom - physical.top);
    }
    pointers.SetGestureTravel(std::max(12.0f, 0.03f * static_cast<float>(Height())));
    const bool palmRules = mode == InkMode::Pen && settings.palmEraser;
    bool tapped = false;
    for (const PointerSample& sample : samples) {
        pointers.Seen(TouchPointer(sample.id), now);
        if (palmRules && sample.action == PointerAction::Down)
            UpdatePalmThreshold();
    }
    // Before the presses: a contact gone missing is not part of their gesture.
    EndLostContacts();
    std::vector<RECT> areas;
    for (const PointerSample& sample : samples) {
        TakeDirtyArea(areas);
        const PointerKey key = TouchPointer(sample.id);
        const InkPoint p = ToCanvasPoint(sample, logical, physical);
        const float cw = sample.contactWidth * (sample.physical ? scaleX : 1.0f);
        const float ch = sample.contactHeight * (sample.physical ? scaleY : 1.0f);
        PalmEraser::Action palmAction = PalmEraser::Action::Draw;
        switch (sample.action) {
            case PointerAction::Down:
                pointers.GestureDown(sample.id, p, now, ink.NewestMark(page));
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
        if (palmRules) {
            for (uint32_t muted : palm.AlsoMuted()) {
                TakeBack(TouchPointer(muted));
                pointers.Forget(TouchPointer(muted));
            }
        }
        switch (sample.action) {
            case PointerAction::Down:
                if (palmAction == PalmEraser::Action::Draw) {
                    PointerDown(key, p.x, p.y);
                } else if (palmAction == PalmEraser::Action::StartErase) {
                    eraserSide = palm.EraserSide();
                    EraseDown(key, p.x, p.y);
                } else {
                    activeStrokes[key] = kNoStroke;  // held, drawing nothing
                }
                break;
            case PointerAction::Move:
                if (palmAction == PalmEraser::Action::Draw) {
                    PointerMove(key, p.x, p.y);
                } else if (palmAction == PalmEraser::Action::StartErase) {
                    TakeBack(key);
                    eraserSide = palm.EraserSide();
                    EraseDown(key, p.x, p.y);
                } else if (palmAction == PalmEraser::Action::Erase) {
                    eraserSide = palm.EraserSide();
                    PointerMove(key, p.x, p.y);
                } else if (palmAction == PalmEraser::Action::Mute) {
                    TakeBack(key);
                }
                break;
            case PointerAction::Up:
                PointerUp(key);
                tapped = pointers.GestureUp(sample.id, now) || tapped;
                break;
            case PointerAction::Cancel:
                PointerUp(key);
                pointers.Forget(key);
                break;
            case PointerAction::Hover:
                break;
        }
    }
    EndLostContacts();
    TakeDirtyArea(areas);
    if (tapped && mode != InkMode::None)
        UndoByTap();
    // One render for the whole message, however many contacts it carried.
    RenderChanges(std::move(areas));
}

bool Canvas::OnPointer(WPARAM wParam) {
    const PointerApi& api = PointerApi::Get();
    if (mode == InkMode::None || !api.getPointerType)
        return false;
    const UINT32 id = GET_POINTERID_WPARAM(wParam);
    POINTER_INPUT_TYPE type = PT_POINTER;
    if (!api.getPointerType(id, &type) || (type != PT_PEN && type != PT_TOUCH))
        return false;  // a mouse or touchpad: its mouse messages follow
    try {
        // Every sample since the last message, coalesced ones included: a fast pen
        // stroke keeps its points. The history comes newest first and holds the
        // message's own sample.
        std::vector<PointerSample> samples;
        if (type == PT_PEN && api.getPointerPenInfo) {
            POINTER_PEN_INFO info{};
            if (!api.getPointerPenInfo(id, &info))
                return false;
            UINT32 count = info.pointerInfo.historyCount;
            if (count > 1 && api.getPointerPenInfoHistory) {
                std::vector<POINTER_PEN_INFO> history(count);
                if (api.getPointerPenInfoHistory(id, &count, history.data())) {
                    history.resize(std::min<size_t>(count, history.size()));
                    samples = DecodePenHistory(history);
                }
            }
            if (samples.empty())
                samples.push_back(DecodePen(info));
        } else if (type == PT_TOUCH && api.getPointerTouchInfo) {
            POINTER_TOUCH_INFO info{};
            if (!api.getPointerTouchInfo(id, &info))
                return false;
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
            return false;
        }
        HandlePointerSamples(samples);
    } catch (...) {
        // What was applied stays; the message is taken all the same, so that the
        // device is not read again as mouse input.
    }
    return true;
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
