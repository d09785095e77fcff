#pragma once
// Every window laid over the show: the ink canvas, the tool bar, the two page
// bars, the ink-actions bar (undo, redo) and the pen and eraser panels. It lays them out on the
// show's monitor, keeps them stacked above the show, and cuts holes in the canvas where a bar or an
// open panel sits so that the canvas never takes their clicks.

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/Settings.h"
#include "tool/board/BoardWindow.h"
#include "tool/ink/Canvas.h"
#include "tool/ink/InkDocument.h"
#include "tool/ink/InkMode.h"
#include "tool/overlay/EraserPanel.h"
#include "tool/overlay/InkActionsBar.h"
#include "tool/overlay/PageBar.h"
#include "tool/overlay/PenPanel.h"
#include "tool/overlay/RestoreBar.h"
#include "tool/overlay/Toolbar.h"

namespace tpt {

// The rectangle the overlays cover (a monitor, in virtual-screen pixels) and its DPI.
struct OverlayTarget {
    RECT rect{0, 0, 0, 0};
    int dpi = 96;
};

enum class PanelKind { Pen, Eraser };

class OverlaySet {
  public:
    OverlaySet(Settings& settings, InkDocument& ink);
    OverlaySet(const OverlaySet&) = delete;
    OverlaySet& operator=(const OverlaySet&) = delete;

    // Registers the window classes and creates every window, hidden. On a
    // failure, failedWindow names the window that could not be made and
    // errorCode holds the system's reason.
    bool Create(HINSTANCE instance, std::wstring& failedWindow, DWORD& errorCode);

    bool Visible() const noexcept { return visible; }
    // Lays out on target, shows the canvas and the bars and raises them.
    void Show(const OverlayTarget& target);
    void Hide();
    // Lays out again on target and shows the bars (after the settings window).
    void Refresh(const OverlayTarget& target);

    // Ends the strokes in progress, closes the panels and lights the tool.
    void SetTool(InkMode mode);
    InkMode Tool() const noexcept { return canvas.Mode(); }
    // Opens the panel next to its tool-bar button, or closes it when open;
    // nothing while the overlays are down.
    void TogglePanel(PanelKind kind);
    void ClosePanels();
    // A press on the canvas in the pen or eraser: the panels close, and the
    // canvas takes input everywhere (no holes, where the panel was neither)
    // until its last pointer lifts.
    void CanvasPressed();
    // The canvas's holes: the screen rectangles it lets through now.
    std::vector<RECT> CanvasHoles() const;
    // Canvas, bars and open panels to the top, in that order.
    void Raise();
    void ShowPageOnBars(int page, int count);
    // The board over the show's monitor, under the canvas; its ink maps to the
    // whole canvas. None: the show again, its slide's mapping back.
    void ShowBoard(const BoardLook& look);
    void HideBoard();
    bool BoardShown() const noexcept { return boardShown; }
    void ShowBoardPageOnBars(int page, int count);
    // The page bars say the show's pages cannot be turned from here (or no more).
    void SetPagesBlocked(bool on);
    // The offer of a show's kept ink above the tool bar; none: it goes.
    void ShowRestoreOffer(const RestoreChoices& choices);

    // The presentation's slides are this wide for their height (0: not known):
    // the canvas maps the ink to the slide as the show draws it in its window.
    // Until it is known the ink maps to the whole window; once it is, the ink
    // drawn meanwhile is carried into the slide's units, so that it stays where
    // it was drawn.
    void SetSlideAspect(float aspect);
    // The ink drawn before the slide's aspect was known went from the units of
    // one mapping to those of the other (see InkDocument::CarryStrokes).
    std::function<void(const SlideMapping& from, const SlideMapping& to)> onInkCarried;

    BoardWindow board;
    Canvas canvas;
    Toolbar toolbar;
    PageBar pageBarLeft;
    PageBar pageBarRight;
    PenPanel penPanel;
    EraserPanel eraserPanel;
    // Beside the tool bar while the pen or the eraser is the tool.
    InkActionsBar inkActions;
    // Above the tool bar while a show's kept ink is offered.
    RestoreBar restoreBar;

  private:
    void ShowInkActions();
    void PlaceRestoreBar();
    void Layout(const OverlayTarget& target);
    Panel& PanelOf(PanelKind kind) noexcept;
    RECT AnchorOf(PanelKind kind) const noexcept;
    // Lays the panel out for the current size and puts it above its tool-bar button.
    void PlacePanelOf(PanelKind kind);
    void UpdateCanvasRegion();

    std::array<ButtonBar*, 3> bars;
    std::array<Panel*, 2> panels;
    InkDocument& document;
    bool visible = false;
    bool boardShown = false;
    bool canvasPressed = false;
    int dpi = 96;
    float slideAspect = 0;
};

}  // namespace tpt
