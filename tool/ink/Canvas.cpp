#include "tool/ink/Canvas.h"

#include "tool/ink/PenStyle.h"
#include "tool/ink/TouchMapping.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tpt {

namespace {

// Mouse input within this time after touch input was synthesised from it.
constexpr uint64_t kTouchMouseWindowMs = 400;
// A contact missing from the touch frames this long lost its up event: it is ended, so
// that it holds back no later stroke from the layer.
constexpr uint64_t kTouchContactTimeoutMs = 1000;
// Pen points closer than this (|dx| + |dy|) to the last accepted one are dropped.
constexpr float kMinPointDistance = 1.5f;
constexpr float kDefaultRatio = 0.008f;
// Black at alpha 1: invisible, yet the window catches input over its whole area. The
// same value premultiplied.
constexpr uint32_t kClearColor = 0x01000000;
// How far a filled outline's pixels may reach beyond its geometry: vertex rounding,
// the half-pixel offset and anti-aliasing.
constexpr float kInkReach = 3.0f;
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

// Strokes first .. end-1 of the list, oldest first so that later ones lie on top, each
// only as far as it reaches into area.
void FillStrokes(Gdiplus::Graphics& graphics, Canvas::StrokeList& list, size_t first, size_t end,
                 const RECT& area) {
    const InkRect box = ToInkRect(area);
    Gdiplus::SolidBrush brush(ArgbColor(0));
    for (size_t i = first; i < end && i < list.size(); ++i) {
        Stroke& stroke = list[i].stroke;
        if (std::unique_ptr<Gdiplus::GraphicsPath> outline = stroke.OutlineWithin(box, kInkReach)) {
            brush.SetColor(ArgbColor(stroke.Color()));
            graphics.FillPath(&brush, outline.get());
        }
    }
}

}  // namespace

Canvas::Canvas(Settings& settingsRecord) : settings(settingsRecord) {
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

const Canvas::StrokeList* Canvas::PageStrokes(int pageNumber) const {
    auto it = pages.find(pageNumber);
    return it == pages.end() ? nullptr : &it->second;
}

std::vector<int> Canvas::InkedPages() const {
    std::vector<int> inked;
    for (const auto& [number, list] : pages) {
        if (!list.empty())
            inked.push_back(number);
    }
    return inked;
}

void Canvas::DrawPageInk(int pageNumber, Gdiplus::Graphics& graphics) {
    auto it = pages.find(pageNumber);
    if (it != pages.end())
        FillStrokes(graphics, it->second, 0, it->second.size(), RECT{0, 0, Width(), Height()});
}

Canvas::StrokeList* Canvas::CurrentStrokes() {
    auto it = pages.find(page);
    return it == pages.end() ? nullptr : &it->second;
}

const Stroke* Canvas::ActiveStroke(PointerKey key) const {
    return const_cast<Canvas*>(this)->FindActiveStroke(key);
}

Stroke* Canvas::FindActiveStroke(PointerKey key) {
    auto active = activeStrokes.find(key);
    if (active == activeStrokes.end() || active->second == kNoStroke)
        return nullptr;
    StrokeList* list = CurrentStrokes();
    if (!list)
        return nullptr;
    // Strokes being drawn are the newest, at the end of the list.
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (it->serial == active->second)
            return &it->stroke;
    }
    return nullptr;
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

void Canvas::InvalidateInk(const InkRect& area, float margin) {
    const RECT r = CoveringRect(area, margin);
    Invalidate(&r);
}

void Canvas::InvalidateEraser() {
    const InkRect outline{eraserPos.x - EraserHalfWidth(), eraserPos.y - EraserHalfHeight(),
                          2 * EraserHalfWidth(), 2 * EraserHalfHeight()};
    InvalidateInk(outline, kEraserReach);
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
            FillStrokes(*graphics, *list, 0, committed, all);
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
    FillStrokes(*graphics, *list, 0, committed, area);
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
    FillStrokes(*graphics, *list, committed, end, all);
    committed = end;
}

PenKind Canvas::Kind() const noexcept {
    const int32_t kind = settings.penKind;
    return kind >= PenKindPen && kind <= PenKindLine ? static_cast<PenKind>(kind) : PenKindPen;
}

void Canvas::HistoryChanged() {
    if (onUndoStateChanged)
        onUndoStateChanged();
}

void Canvas::FinishEraseStep() {
    if (!eraseStep.Open())
        return;
    const StrokeList* list = CurrentStrokes();
    history.Record(page, eraseStep.Finish(list ? *list : StrokeList{}));
    HistoryChanged();
}

void Canvas::EndPointers() {
    FinishEraseStep();
    laser.EndAll(Now());
    ScheduleLaserFrame();
    for (const auto& [key, serial] : activeStrokes)
        FinishStroke(key);
    tap.Reset();
    activeStrokes.clear();
    lastPoints.clear();
    lineStarts.clear();
    hasLastErase = false;
}

bool Canvas::ApplyHistory(bool (InkHistory::*change)(int, StrokeList&)) {
    EndPointers();
    auto it = pages.find(page);
    if (it == pages.end() || !(history.*change)(page, it->second))
        return false;
    DropLayer();
    RepaintAll();
    HistoryChanged();
    return true;
}

bool Canvas::Undo() {
    return ApplyHistory(&InkHistory::Undo);
}

bool Canvas::Redo() {
    return ApplyHistory(&InkHistory::Redo);
}

void Canvas::UndoByTap() {
    EndPointers();
    auto it = pages.find(page);
    if (it == pages.end())
        return;
    while (history.NewestMark(page) > tapMark && history.Revert(page, it->second)) {
    }
    history.Undo(page, it->second);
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

void Canvas::SetPage(int newPage) {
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

void Canvas::ClearPage(int target) {
    if (target < 0)
        target = page;
    if (target == page)
        FinishEraseStep();
    auto it = pages.find(target);
    if (it != pages.end() && !it->second.empty()) {
        // The strokes go into the page's history, where an undo finds them again.
        history.Record(target, ClearStep(it->second));
        ForgetStrokeReferences();
        if (target == page)
            DropLayer();
        HistoryChanged();
    }
    RepaintAll();
}

void Canvas::ClearAll() {
    eraseStep.Abandon();
    EndPointers();
    laser.Clear();
    ScheduleLaserFrame();
    pages.clear();
    history.Clear();
    DropLayer();
    RepaintAll();
    HistoryChanged();
}

void Canvas::EndLostContacts() {
    const uint64_t now = Now();
    // Contacts that draw nothing are forgotten after the same time.
    std::erase_if(touchSeen, [&](const auto& entry) {
        const bool gone =
            !activeStrokes.count(entry.first) && now - entry.second >= kTouchContactTimeoutMs;
        if (gone)
            tap.Forget(static_cast<uint32_t>(entry.first.id));
        return gone;
    });
    std::vector<PointerKey> lost;
    for (const auto& [key, serial] : activeStrokes) {
        auto seen = touchSeen.find(key);
        if (key.kind == kTouchPointerKind &&
            (seen == touchSeen.end() || now - seen->second >= kTouchContactTimeoutMs)) {
            lost.push_back(key);
        }
    }
    for (PointerKey key : lost) {
        tap.Forget(static_cast<uint32_t>(key.id));
        PointerUp(key);
    }
}

void Canvas::PointerDown(PointerKey key, float px, float py) {
    EndLostContacts();
    if (mode == InkMode::Pen) {
        if (onPointerDown)
            onPointerDown();
        const PenKind kind = Kind();
        lastPoints[key] = {px, py};
        lineStarts.erase(key);
        if (kind == PenKindLaser) {
            activeStrokes[key] = kNoStroke;
            InvalidateInk(laser.Begin(key, {px, py}, settings.penColor, PenWidth(), Now()), 1);
            return;
        }
        PageStroke entry{nextSerial++, StartStroke(kind, {px, py}, settings.penColor, PenWidth())};
        const uint64_t serial = entry.serial;
        const InkRect dot = entry.stroke.Bounds();
        StrokeList& list = pages[page];
        list.push_back(std::move(entry));
        activeStrokes[key] = serial;
        if (kind == PenKindLine)
            lineStarts[key] = {px, py};
        history.Record(page, AppendStep(list));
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
                InvalidateInk(*changed, kInkReach);
            return;
        }
        auto line = lineStarts.find(key);
        if (line != lineStarts.end()) {
            // The whole segment moves: where it was and where it is now.
            InvalidateInk(stroke->Bounds(), kInkReach);
            *stroke = LiveLine(line->second, {px, py}, stroke->Color(), stroke->Width());
            InvalidateInk(stroke->Bounds(), kInkReach);
            return;
        }
        const InkRect changed = stroke->AddPoint({px, py});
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
    auto line = lineStarts.find(key);
    if (line != lineStarts.end() && stroke->Points().size() >= 2) {
        // Kept with points all along, so that the eraser can cut it anywhere.
        InvalidateInk(stroke->Bounds(), kInkReach);
        *stroke =
            StoredLine(line->second, stroke->Points().back(), stroke->Color(), stroke->Width());
        InvalidateInk(stroke->Bounds(), kInkReach);
    }
    stroke->Compact();
}

void Canvas::PointerUp(PointerKey key) {
    FinishStroke(key);
    auto active = activeStrokes.find(key);
    if (laser.Drawing(key)) {
        laser.End(key, Now());
        ScheduleLaserFrame();
    }
    lineStarts.erase(key);
    const bool wasDown = active != activeStrokes.end();
    if (wasDown)
        activeStrokes.erase(active);
    lastPoints.erase(key);
    touchSeen.erase(key);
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
    Render();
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

    // Strokes the eraser does not touch stay where they are, neither copied nor rebuilt.
    const float aw = EraserHalfWidth();
    const size_t before = list->size();
    const bool layerWasCurrent = layerValid && committed == before;
    size_t first = 0;
    std::optional<std::vector<Stroke>> cut;
    while (first < before && !(cut = CutStroke((*list)[first].stroke, px, py, aw, ah)))
        ++first;
    if (!cut)
        return changed;
    eraseStep.Begin(*list);

    InkRect area = (*list)[first].stroke.Bounds();
    auto include = [&area](const InkRect& r) {
        const float right = std::max(area.x + area.w, r.x + r.w);
        const float bottom = std::max(area.y + area.h, r.y + r.h);
        area.x = std::min(area.x, r.x);
        area.y = std::min(area.y, r.y);
        area.w = right - area.x;
        area.h = bottom - area.y;
    };
    StrokeList replacement;
    replacement.reserve(before + 4);
    for (size_t i = 0; i < first; ++i)
        replacement.push_back(std::move((*list)[i]));
    for (size_t i = first; i < before; ++i) {
        PageStroke& entry = (*list)[i];
        if (i > first)
            cut = CutStroke(entry.stroke, px, py, aw, ah);
        if (!cut) {
            replacement.push_back(std::move(entry));
            continue;
        }
        // A cut removes the whole segment up to the next kept point, and a fragment's
        // new tapers may reach past the old outline: both old and new bounds count.
        include(entry.stroke.Bounds());
        for (Stroke& fragment : *cut) {
            include(fragment.Bounds());
            eraseStep.Created(nextSerial);
            replacement.push_back({nextSerial++, std::move(fragment)});
        }
        eraseStep.Removed(std::move(entry));
    }
    // The page's cut strokes are destroyed here: no pointer may go on drawing into them.
    *list = std::move(replacement);
    ForgetStrokeReferences();

    changed = CoveringRect(area, 1);
    if (layerWasCurrent) {
        committed = list->size();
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
        FillStrokes(graphics, *list, first, list->size(), clip);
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

bool Canvas::TouchIsRecent() const {
    return Now() - lastTouchTick < kTouchMouseWindowMs;
}

bool Canvas::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_LBUTTONDOWN:
            // A finger's synthesised mouse press: the touch has drawn already.
            if (TouchIsRecent())
                return false;
            ::SetCapture(Hwnd());
            PointerDown(kMousePointer, MouseX(lParam), MouseY(lParam));
            Render();
            return true;
        case WM_LBUTTONUP:
            // A straight line ends where the button is released, even when the last
            // mouse move before it came from somewhere short of that.
            if (lineStarts.count(kMousePointer))
                PointerMove(kMousePointer, MouseX(lParam), MouseY(lParam));
            PointerUp(kMousePointer);
            Render();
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
    if (TouchIsRecent())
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
    Render();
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
    lastTouchTick = Now();
    const RECT logical{X(), Y(), X() + Width() - 1, Y() + Height() - 1};
    const RECT physical = PhysicalSpan(Hwnd(), logical);
    tap.SetMaxTravel(std::max(12.0f, 0.03f * static_cast<float>(Height())));
    bool tapped = false;
    for (const TOUCHINPUT& input : inputs)
        touchSeen[TouchPointer(input.dwID)] = lastTouchTick;
    // Before the presses: a contact gone missing is not part of their gesture.
    EndLostContacts();
    for (const TOUCHINPUT& input : inputs) {
        const PointerKey key = TouchPointer(input.dwID);
        const InkPoint p = TouchToCanvas(input.x, input.y, logical, physical);
        if (input.dwFlags & TOUCHEVENTF_DOWN) {
            if (tap.Down(input.dwID, p, lastTouchTick))
                tapMark = history.NewestMark(page);
            PointerDown(key, p.x, p.y);
        } else if (input.dwFlags & TOUCHEVENTF_MOVE) {
            tap.Move(input.dwID, p);
            PointerMove(key, p.x, p.y);
        } else if (input.dwFlags & TOUCHEVENTF_UP) {
            PointerUp(key);
            tapped = tap.Up(input.dwID, lastTouchTick) || tapped;
        }
    }
    EndLostContacts();
    if (tapped && mode != InkMode::None)
        UndoByTap();
    // One render for the whole message, however many contacts it carried.
    Render();
}

void Canvas::OnCreated() {
    ::RegisterTouchWindow(Hwnd(), 0);
    SetClickThrough(true);
}

}  // namespace tpt
