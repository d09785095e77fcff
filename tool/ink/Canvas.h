#pragma once
// The full-screen ink layer over the slide show. Mouse (left button) and every
// touch contact are independent pointers; in Pen mode they draw strokes, in
// Eraser mode they erase under a visible eraser outline, in None the window is
// click-through. Ink is kept per page in memory.
//
// The finished strokes of the page are kept rendered in a layer of their own; a
// paint copies the dirty area from it and draws only what is in progress on top
// (strokes not yet committed, the eraser outline). Strokes enter the layer in list
// order, so a finished stroke that lies above one still being drawn waits for it.
// A paint of the whole window always starts again from the strokes themselves.
//
// Every change of a page's ink (a stroke, one eraser drag, a cleared page) is a step
// of that page's undo history. Laser trails are drawn over the ink and never kept.

#include "common/Settings.h"
#include "tool/ink/InkGeometry.h"
#include "tool/ink/InkLayer.h"
#include "tool/ink/InkMode.h"
#include "tool/ink/PointerKey.h"
#include "tool/ink/EraseStepBuilder.h"
#include "tool/ink/InkHistory.h"
#include "tool/ink/LaserInk.h"
#include "tool/ink/PageStroke.h"
#include "tool/ink/Stroke.h"
#include "tool/ink/TwoFingerTap.h"
#include "tool/layered/LayeredWindow.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace tpt {

class Canvas : public LayeredWindow {
  public:
    using PageStroke = ::tpt::PageStroke;
    using StrokeList = ::tpt::StrokeList;
    // The timer of the laser trails' fading frames.
    static constexpr UINT_PTR kLaserTimerId = 1;

    explicit Canvas(Settings& settings);
    ~Canvas() override;

    // Invoked first thing at every pointer-down in Pen and Eraser mode.
    std::function<void()> onPointerDown;
    // Whether there is something to undo or redo on the shown page may have changed.
    std::function<void()> onUndoStateChanged;
    // The last pointer drawing or erasing let go: the page's ink stays as it
    // is until the next press.
    std::function<void()> onInkRests;

    // Milliseconds of a monotonic clock, GetTickCount64 unless set; tests drive the
    // touch/mouse merge through it. An empty function restores GetTickCount64.
    void SetClock(std::function<uint64_t()> now);

    // Always ends every stroke in progress, even when the mode does not change.
    void SetMode(InkMode newMode);
    void SetPage(int newPage);
    // A negative target means the current page.
    void ClearPage(int target);
    void ClearAll();
    // Ends every stroke in progress, then takes back (or makes again) the shown page's
    // newest step. False when there is none.
    bool Undo();
    bool Redo();
    bool CanUndo() const noexcept { return history.CanUndo(page); }
    bool CanRedo() const noexcept { return history.CanRedo(page); }

    // The touch records of one WM_TOUCH, as GetTouchInputInfo returns them; WM_TOUCH
    // goes through here. Tests feed it directly where the system delivers no touch.
    void HandleTouchInputs(std::span<const TOUCHINPUT> inputs);

    // Read-only views for the owner and tests.
    InkMode Mode() const noexcept { return mode; }
    int Page() const noexcept { return page; }
    // Null when the page has no entry.
    const StrokeList* PageStrokes(int pageNumber) const;
    // The pages that have strokes, in ascending order.
    std::vector<int> InkedPages() const;
    // Draws the page's strokes into graphics in canvas coordinates, as the canvas
    // shows them (the annotated slides are made with it). Changes no ink.
    void DrawPageInk(int pageNumber, Gdiplus::Graphics& graphics);
    bool HasPointer(PointerKey key) const { return activeStrokes.count(key) != 0; }
    // The stroke the pointer is drawing; null when it draws none.
    const Stroke* ActiveStroke(PointerKey key) const;
    bool EraserVisible() const noexcept { return eraserVisible; }
    InkPoint EraserPosition() const noexcept { return eraserPos; }
    float PenWidth() const noexcept;
    float EraserSize() const noexcept;
    size_t LaserTrails() const noexcept { return laser.Count(); }

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnCreated() override;

  private:
    static constexpr uint64_t kNoStroke = 0;

    // The pointer operations mark what they change; the message that caused them renders
    // once at its end.
    void PointerDown(PointerKey key, float px, float py);
    void PointerMove(PointerKey key, float px, float py);
    void PointerUp(PointerKey key);
    // The pointer's stroke as it is kept: a straight line with points along it.
    void FinishStroke(PointerKey key);
    // Ends what every pointer is doing: strokes (kept as a release keeps them),
    // laser trails, the eraser drag, a two-finger gesture.
    void EndPointers();
    void FinishEraseStep();
    bool ApplyHistory(bool (InkHistory::*change)(int, StrokeList&));
    // Takes back what a two-finger tap drew or erased itself, then one step more.
    void UndoByTap();
    void HistoryChanged();
    PenKind Kind() const noexcept;
    void ScheduleLaserFrame();
    void OnLaserFrame();
    // The mouse pointer's button-up will not come (capture lost, button found released).
    void EndMouseStroke();
    // Ends the touch contacts that no touch frame has carried for a while.
    void EndLostContacts();
    // The area of the strokes it changed, or an empty rectangle.
    RECT EraseAt(float px, float py);
    bool OnMouseMove(WPARAM wParam, LPARAM lParam);
    bool OnTouch(WPARAM wParam, LPARAM lParam);
    uint64_t Now() const;
    bool TouchIsRecent() const;
    Stroke* FindActiveStroke(PointerKey key);
    bool IsActive(uint64_t serial) const noexcept;
    void ForgetStrokeReferences() noexcept;
    StrokeList* CurrentStrokes();
    float EraserHalfWidth() const noexcept { return 0.78f * EraserSize(); }
    float EraserHalfHeight() const noexcept { return 0.52f * EraserSize(); }
    void RepaintAll();
    void InvalidateInk(const InkRect& area, float margin);
    void InvalidateEraser();
    void PaintEraser(Gdiplus::Graphics& graphics) const;

    // The layer: rebuilt whole, redrawn over an area, extended by finished strokes.
    void DropLayer() noexcept { layerValid = false; }
    void RebuildLayer();
    void RedrawLayerArea(const RECT& area);
    void CommitFinished();

    Settings& settings;
    InkMode mode = InkMode::None;
    int page = 1;
    std::map<int, StrokeList> pages;
    // Pointer to the serial of the stroke it draws, or kNoStroke.
    std::map<PointerKey, uint64_t> activeStrokes;
    std::map<PointerKey, InkPoint> lastPoints;
    // Pointers drawing a straight line, to where they pressed.
    std::map<PointerKey, InkPoint> lineStarts;
    // Touch contact to the time a touch frame last carried it.
    std::map<PointerKey, uint64_t> touchSeen;
    InkPoint eraserPos;
    InkPoint lastErasePos;
    bool eraserVisible = false;
    bool hasLastErase = false;
    uint64_t lastTouchTick = 0;
    bool mouseTracking = false;
    uint64_t nextSerial = 1;
    std::function<uint64_t()> clock;

    InkHistory history;
    EraseStepBuilder eraseStep;
    LaserInk laser;
    bool laserTimer = false;
    TwoFingerTap tap;
    // The page's newest step before the touch gesture in progress began.
    uint64_t tapMark = 0;

    InkLayer layer;
    // The layer holds the current page's strokes [0, committed) and nothing else.
    bool layerValid = false;
    size_t committed = 0;
};

}  // namespace tpt
