#pragma once
// The full-screen ink layer over the slide show: the window, what it paints and the
// page and mapping it shows. Mouse (left button), every touch contact and every pen
// are independent pointers (CanvasInput turns their messages into pointer events);
// what each pressed pointer does is one gesture (tool/ink/gestures), made at its
// press from the tool and the pen kind. In None the window is click-through. The
// ink itself is the document's: the canvas shows one of its pages, mapped from
// slide units to its pixels.
//
// The finished strokes of the page are kept rendered in a layer of their own; a
// paint copies the dirty area from it and draws only what is in progress on top
// (strokes not yet committed, the eraser outline). Strokes enter the layer in list
// order, so a finished stroke that lies above one still being drawn waits for it.
// A paint of the whole window always starts again from the strokes themselves.
// Laser trails are drawn over the ink, in canvas pixels, and never kept.

#include "common/Settings.h"
#include "tool/ink/CanvasEraser.h"
#include "tool/ink/CanvasInput.h"
#include "tool/ink/InkDocument.h"
#include "tool/ink/InkGeometry.h"
#include "tool/ink/InkMode.h"
#include "tool/ink/LaserFrames.h"
#include "tool/ink/LaserInk.h"
#include "tool/ink/MonitorPalmThreshold.h"
#include "tool/ink/PageHistory.h"
#include "tool/ink/PageKey.h"
#include "tool/ink/PageLayer.h"
#include "tool/ink/PageStroke.h"
#include "tool/ink/PenSizes.h"
#include "tool/ink/PointerEvent.h"
#include "tool/ink/PointerInput.h"
#include "tool/ink/PointerKey.h"
#include "tool/ink/RepaintAreas.h"
#include "tool/ink/SlideMapping.h"
#include "tool/ink/Stroke.h"
#include "tool/ink/WindowTimer.h"
#include "tool/ink/gestures/GestureHost.h"
#include "tool/ink/gestures/PointerGestures.h"
#include "tool/ink/gestures/SmartPenGesture.h"
#include "tool/layered/LayeredWindow.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tpt {

class Canvas : public LayeredWindow, private GestureHost, private PointerSink {
  public:
    // The timer of the laser trails' fading frames.
    static constexpr UINT_PTR kLaserTimerId = 1;
    // The timer of the gestures that are due with no event (the smart pen's hold).
    static constexpr UINT_PTR kSmartPenTimerId = 2;
    // How long a smart-pen stroke is held still before it is straightened.
    static constexpr uint64_t kSmartPenHoldMs = SmartPenGesture::kHoldMs;

    Canvas(Settings& settings, InkDocument& ink);
    ~Canvas() override;

    // Invoked first thing at every pointer-down in Pen and Eraser mode.
    std::function<void()> onPointerDown;
    // Whether there is something to undo or redo on the shown page may have changed.
    std::function<void()> onUndoStateChanged;
    // The last pointer drawing or erasing let go: the page's ink stays as it
    // is until the next press.
    std::function<void()> onInkRests;
    // No pointer draws or erases any more: the last one let go, or the strokes
    // in progress were ended.
    std::function<void()> onPointersLifted;

    // Milliseconds of a monotonic clock, GetTickCount64 unless set; tests drive the
    // touch/mouse merge through it. An empty function restores GetTickCount64.
    void SetClock(std::function<uint64_t()> now);

    // Always ends every stroke in progress, even when the mode does not change.
    void SetMode(InkMode newMode);
    // The page of the document shown and drawn on.
    void SetPage(PageKey newPage);
    void SetPage(int position) { SetPage(PositionPage(position)); }
    // The ink drawn under from belongs to to (see InkDocument::Rebind); shown
    // there when it is the page shown, its pointers drawing on.
    void RebindPage(PageKey from, PageKey to);
    // Where the slide lies on the canvas; the ink is drawn there from now on.
    void SetSlideMapping(const SlideMapping& mapping);
    const SlideMapping& Mapping() const noexcept override { return mapping; }
    // The document changed other than through the canvas (ink restored): shown afresh.
    void InkChanged();
    // Clears the shown page (one undoable step).
    void ClearPage();
    void ClearAll();
    // Ends every stroke in progress, then takes back (or makes again) the shown page's
    // newest step. False when there is none.
    bool Undo();
    bool Redo();
    bool CanUndo() const noexcept { return history.CanUndo(); }
    bool CanRedo() const noexcept { return history.CanRedo(); }

    // The touch records of one WM_TOUCH, as GetTouchInputInfo returns them; WM_TOUCH
    // goes through here. Tests feed it directly where the system delivers no touch.
    void HandleTouchInputs(std::span<const TOUCHINPUT> inputs);
    // Decoded pointer samples, oldest first: the pointer messages' pen and touch
    // records (with their coalesced history) go through here, and so do the tests'.
    // A pen whose eraser end is down, or whose barrel button is held, erases
    // whatever the tool.
    void HandlePointerSamples(std::span<const PointerSample> samples);

    // Read-only views for the owner and tests.
    InkMode Mode() const noexcept { return mode; }
    PageKey ShownPage() const noexcept override { return history.Page(); }
    // The shown page's position or slide ID.
    int Page() const noexcept { return history.Page().value; }
    const InkDocument& Document() const noexcept { return ink; }
    bool HasPointer(PointerKey key) const { return gestures.Has(key); }
    // The pointer erases (the eraser tool, the pen's eraser end).
    bool Erases(PointerKey key) const { return gestures.Erases(key); }
    // The stroke the pointer is drawing (slide units); null when it draws none.
    const Stroke* ActiveStroke(PointerKey key) const;
    bool EraserVisible() const noexcept { return eraser.Outline().visible; }
    InkPoint EraserPosition() const noexcept { return eraser.Outline().at; }
    // In canvas pixels.
    float PenWidth() const noexcept override {
        return PenSizes::PenWidth(settings.penRatio, Height());
    }
    float EraserSize() const noexcept { return PenSizes::EraserSize(PenWidth(), Height()); }
    size_t LaserTrails() const noexcept { return laser.Trails().Count(); }
    // The contact area (square canvas pixels) from which a touch is a palm, from
    // the physical size of the canvas's monitor.
    float PalmAreaThreshold();
    // The side of the palm's square eraser while one erases, else 0.
    float PalmEraserSide() const noexcept { return eraser.Outline().side; }

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnCreated() override;
    // The layer (rebuilt where it is not current) is copied over the whole clip first;
    // without one, Paint clears the clip itself.
    bool PaintFillsClip() const noexcept override;

  private:
    // GestureHost: what the gestures work on and tell.
    InkDocument& Ink() override { return ink; }
    uint64_t Now() const override;
    uint32_t PenColor() const override { return settings.penColor; }
    void InkAreaChanged(const InkRect& area, float marginPixels) override;
    void PixelsChanged(const InkRect& area, float marginPixels) override;
    void FigureChanged(std::span<const InkPoint> before, const Stroke& figure,
                       float reach) override;
    void HistoryChanged() override;
    void StrokeFinished() override { CommitFinished(); }
    void DueChanged() override { ScheduleDue(); }
    LaserInk& Laser() override { return laser.Trails(); }
    void LaserChanged() override { ScheduleLaserFrame(); }
    void EraseAt(InkPoint at, bool pressed) override;
    void SetEraserSide(float side) override { eraser.SetSide(side); }

    // PointerSink: the pointer events of the input.
    void OnPointerEvent(const PointerEvent& event) override;
    bool IsDown(PointerKey key) const override { return HasPointer(key); }
    bool AnyDown() const override { return !gestures.Empty(); }
    uint64_t HistoryMark() const override { return history.Mark(); }
    float PalmThreshold() override { return PalmAreaThreshold(); }
    void ContactDone() override;
    void MessageDone() override { RenderChanges(repaint.TakeFrame()); }

    void Press(const PointerEvent& event);
    void Release(const PointerEvent& event);
    void Hover(InkPoint at);
    // Ends what every pointer is doing: strokes (kept as a release keeps them),
    // laser trails, the eraser drag, a two-finger gesture.
    void EndPointers();
    void FinishEraseStep();
    // The page's ink is shown afresh, its history told.
    void Reshow();
    bool ApplyHistory(bool (PageHistory::*change)());
    // Takes back what a two-finger tap drew or erased itself (what came after
    // mark), then one step more.
    void UndoByTap(uint64_t mark);
    void ScheduleLaserFrame();
    void OnLaserFrame();
    // The timer is set for the next gesture due; CheckDue runs those due.
    void ScheduleDue();
    void CheckDue();
    // What the input needs of the window for a message; spans: the window's corners
    // in physical pixels too (for positions on the screen, not the mouse's).
    InputFrame Frame(bool spans = true) const;
    // Cuts the strokes under the eraser where it is; the area of the strokes it
    // changed (pixels), or an empty rectangle.
    RECT EraseStrokes();
    StrokeList* CurrentStrokes() { return ink.Strokes(history.Page()); }
    void RepaintAll();
    // Where the eraser's outline shows, when it does.
    void InvalidateEraser();
    // Renders what is pending: the dirty rectangle, the bands along figures and
    // areas.
    void RenderChanges(std::vector<RECT> areas = {}) {
        RenderAreas(repaint.TakeBands(std::move(areas)));
    }
    // The page as painted and kept rendered.
    ShownInk Shown();
    // The strokes no longer drawn enter the layer.
    void CommitFinished();

    Settings& settings;
    InkDocument& ink;
    InkMode mode = InkMode::None;
    PageHistory history;
    SlideMapping mapping;
    CanvasInput input;
    // What each pressed pointer is doing: the only state kept per pointer.
    PointerGestures gestures;
    WindowTimer dueTimer{kSmartPenTimerId};
    RepaintAreas repaint;
    MonitorPalmThreshold palmThreshold;
    CanvasEraser eraser;
    bool mouseTracking = false;
    std::function<uint64_t()> clock;

    LaserFrames laser{kLaserTimerId};

    PageLayer layer;
};

}  // namespace tpt
