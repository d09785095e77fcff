#include "tool/ink/Canvas.h"

#include "tool/ink/TouchMapping.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tpt {

namespace {

// Mouse input within this time after touch input was synthesised from it.
constexpr uint64_t kTouchMouseWindowMs = 400;
// Pen points closer than this (|dx| + |dy|) to the last accepted one are dropped.
constexpr float kMinPointDistance = 1.5f;
constexpr float kDefaultRatio = 0.008f;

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

}  // namespace

Canvas::Canvas(Settings& settingsRecord) : settings(settingsRecord) {
    // Alpha 1 everywhere: invisible, yet the window catches input over its whole area.
    clearColor = 0x01000000;
}

Canvas::~Canvas() = default;

float Canvas::PenWidth() const noexcept {
    const float ratio = settings.penRatio > 0 ? settings.penRatio : kDefaultRatio;
    return std::max(1.0f, static_cast<float>(Height()) * ratio);
}

float Canvas::EraserSize() const noexcept {
    return std::max({10.0f, 3.4f * PenWidth(), 0.022f * static_cast<float>(Height())});
}

float Canvas::EraserMargin() const noexcept {
    return 2 * PenWidth() + std::max(EraserHalfWidth(), EraserHalfHeight()) + 6;
}

const Canvas::StrokeList* Canvas::PageStrokes(int pageNumber) const {
    auto it = pages.find(pageNumber);
    return it == pages.end() ? nullptr : &it->second;
}

const Stroke* Canvas::ActiveStroke(PointerKey key) const {
    return const_cast<Canvas*>(this)->FindActiveStroke(key);
}

Stroke* Canvas::FindActiveStroke(PointerKey key) {
    auto active = activeStrokes.find(key);
    if (active == activeStrokes.end() || active->second == kNoStroke)
        return nullptr;
    auto list = pages.find(page);
    if (list == pages.end())
        return nullptr;
    // Strokes being drawn are the newest, at the end of the list.
    for (auto it = list->second.rbegin(); it != list->second.rend(); ++it) {
        if (it->serial == active->second)
            return &it->stroke;
    }
    return nullptr;
}

void Canvas::ForgetStrokeReferences() noexcept {
    for (auto& entry : activeStrokes)
        entry.second = kNoStroke;
}

void Canvas::RepaintAll() {
    Invalidate(nullptr);
    Render();
}

void Canvas::RepaintArea(float left, float top, float right, float bottom) {
    // Truncated toward zero, as the base takes integer rectangles.
    RECT area{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
              static_cast<LONG>(bottom)};
    Invalidate(&area);
    Render();
}

void Canvas::SetMode(InkMode newMode) {
    mode = newMode;
    activeStrokes.clear();
    lastPoints.clear();
    eraserVisible = false;
    SetClickThrough(mode == InkMode::None);
    RepaintAll();
}

void Canvas::SetPage(int newPage) {
    if (newPage == page)
        return;
    page = newPage;
    activeStrokes.clear();
    lastPoints.clear();
    RepaintAll();
}

void Canvas::ClearPage(int target) {
    if (target < 0)
        target = page;
    auto it = pages.find(target);
    if (it != pages.end() && !it->second.empty()) {
        it->second.clear();
        ForgetStrokeReferences();
    }
    RepaintAll();
}

void Canvas::ClearAll() {
    pages.clear();
    activeStrokes.clear();
    lastPoints.clear();
    RepaintAll();
}

void Canvas::PointerDown(PointerKey key, float px, float py) {
    if (mode == InkMode::Pen) {
        if (onPointerDown)
            onPointerDown();
        PageStroke entry{nextSerial++,
                         Stroke({{px, py}}, settings.penColor, PenWidth(), true, true)};
        const uint64_t serial = entry.serial;
        pages[page].push_back(std::move(entry));
        activeStrokes[key] = serial;
        lastPoints[key] = {px, py};
        RepaintAll();
    } else if (mode == InkMode::Eraser) {
        if (onPointerDown)
            onPointerDown();
        activeStrokes[key] = kNoStroke;
        eraserPos = {px, py};
        eraserVisible = true;
        hasLastErase = false;
        EraseAt(px, py);
        const float m = EraserMargin();
        RepaintArea(px - m, py - m, px + m, py + m);
    }
}

void Canvas::PointerMove(PointerKey key, float px, float py) {
    if (mode == InkMode::Pen) {
        Stroke* stroke = FindActiveStroke(key);
        if (!stroke)
            return;
        auto last = lastPoints.find(key);
        if (last != lastPoints.end() &&
            std::fabs(py - last->second.y) + std::fabs(px - last->second.x) < kMinPointDistance) {
            return;
        }
        stroke->AddPoint({px, py});
        lastPoints[key] = {px, py};
        const InkRect& b = stroke->Bounds();
        RepaintArea(b.x - 2, b.y - 2, b.x + b.w + 2, b.y + b.h + 2);
    } else if (mode == InkMode::Eraser) {
        if (!activeStrokes.count(key))
            return;
        const InkPoint old = eraserPos;
        eraserPos = {px, py};
        EraseAt(px, py);
        const float m = EraserMargin();
        RepaintArea(std::min(px, old.x) - m, std::min(py, old.y) - m, std::max(px, old.x) + m,
                    std::max(py, old.y) + m);
    }
}

void Canvas::PointerUp(PointerKey key) {
    activeStrokes.erase(key);
    lastPoints.erase(key);
    if (mode == InkMode::Eraser && activeStrokes.empty()) {
        eraserVisible = false;
        hasLastErase = false;
        const float m = EraserMargin();
        RepaintArea(eraserPos.x - m, eraserPos.y - m, eraserPos.x + m, eraserPos.y + m);
    }
}

void Canvas::EraseAt(float px, float py) {
    auto it = pages.find(page);
    if (it == pages.end() || it->second.empty())
        return;
    const float ah = EraserHalfHeight();
    if (hasLastErase && std::hypot(px - lastErasePos.x, py - lastErasePos.y) < 0.35f * ah)
        return;
    lastErasePos = {px, py};
    hasLastErase = true;

    std::vector<Stroke> copies;
    copies.reserve(it->second.size());
    for (const PageStroke& entry : it->second)
        copies.push_back(entry.stroke);
    std::vector<Stroke> kept = EraseStrokes(copies, px, py, EraserHalfWidth(), ah);
    StrokeList replacement;
    replacement.reserve(kept.size());
    for (Stroke& stroke : kept)
        replacement.push_back({nextSerial++, std::move(stroke)});
    // The page's strokes are destroyed here: no pointer may go on drawing into them.
    it->second = std::move(replacement);
    ForgetStrokeReferences();
}

void Canvas::Paint(Gdiplus::Graphics& graphics, const RECT& clip) {
    auto it = pages.find(page);
    if (it != pages.end()) {
        const InkRect area{static_cast<float>(clip.left), static_cast<float>(clip.top),
                           static_cast<float>(clip.right - clip.left),
                           static_cast<float>(clip.bottom - clip.top)};
        Gdiplus::SolidBrush brush(ArgbColor(0));
        // Oldest first, so later strokes lie on top.
        for (PageStroke& entry : it->second) {
            Stroke& stroke = entry.stroke;
            if (!stroke.Intersects(area))
                continue;
            if (Gdiplus::GraphicsPath* outline = stroke.Outline()) {
                brush.SetColor(ArgbColor(stroke.Color()));
                graphics.FillPath(&brush, outline);
            }
        }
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

bool Canvas::TouchIsRecent() const noexcept {
    return ::GetTickCount64() - lastTouchTick < kTouchMouseWindowMs;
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
            return true;
        case WM_LBUTTONUP:
            ::ReleaseCapture();
            PointerUp(kMousePointer);
            return true;
        case WM_MOUSEMOVE:
            return OnMouseMove(lParam);
        case WM_MOUSELEAVE:
            mouseTracking = false;
            if (mode == InkMode::Eraser && activeStrokes.empty()) {
                eraserVisible = false;
                RepaintAll();
            }
            return false;
        case WM_TOUCH:
            return OnTouch(wParam, lParam);
        default:
            return false;
    }
}

bool Canvas::OnMouseMove(LPARAM lParam) {
    if (!mouseTracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = Hwnd();
        track.dwHoverTime = 0;
        ::TrackMouseEvent(&track);
        mouseTracking = true;
    }
    if (TouchIsRecent())
        return false;
    const float px = MouseX(lParam), py = MouseY(lParam);
    if (mode == InkMode::Eraser && activeStrokes.empty()) {
        // Hovering: the outline follows the mouse.
        eraserPos = {px, py};
        eraserVisible = true;
        RepaintAll();
        return false;
    }
    PointerMove(kMousePointer, px, py);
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
    lastTouchTick = ::GetTickCount64();
    const RECT logical{X(), Y(), X() + Width() - 1, Y() + Height() - 1};
    const RECT physical = PhysicalSpan(Hwnd(), logical);
    for (const TOUCHINPUT& input : inputs) {
        const PointerKey key = TouchPointer(input.dwID);
        const InkPoint p = TouchToCanvas(input.x, input.y, logical, physical);
        if (input.dwFlags & TOUCHEVENTF_DOWN) {
            PointerDown(key, p.x, p.y);
        } else if (input.dwFlags & TOUCHEVENTF_MOVE) {
            PointerMove(key, p.x, p.y);
        } else if (input.dwFlags & TOUCHEVENTF_UP) {
            PointerUp(key);
        }
    }
}

void Canvas::OnCreated() {
    ::RegisterTouchWindow(Hwnd(), 0);
    SetClickThrough(true);
}

}  // namespace tpt
