/*
 * Keeps the windows over a show in step: where they sit, how they stack and which parts of the
 * canvas let clicks through. Showing, refreshing and changing the tool end in Raise, which
 * restacks the windows and then recomputes the canvas region from what is visible. Layout sizes
 * the canvas first, since the ink mapping reads its size, then the bars, then whatever hangs off
 * the tool bar. Separate flags record whether the overlays are up, the board is shown and the
 * canvas is pressed.
 */
#include "tool/core/OverlaySet.h"

#include <vector>

#include "tool/core/OverlayPlacement.h"

namespace tpt {

namespace {

const wchar_t kCanvasClass[] = L"TamberPptToolCanvas";
const wchar_t kBarClass[] = L"TamberPptToolBar";
const wchar_t kBoardClass[] = L"TamberPptToolBoard";

}  // namespace

// bars and panels hold the addresses of members and the callbacks capture this, so the set has to
// stay where it was built.
OverlaySet::OverlaySet(Settings& settings, InkDocument& ink)
    : canvas(settings, ink),
      penPanel(settings),
      bars{&toolbar, &pageBarLeft, &pageBarRight},
      panels{&penPanel, &eraserPanel},
      document(ink) {
    canvas.onUndoStateChanged = [this] {
        inkActions.SetAvailable(canvas.CanUndo(), canvas.CanRedo());
    };
    canvas.onPointersLifted = [this] {
        // Cleared before the region is recomputed, or CanvasHoles would still return an empty list
        // and the bars would get no holes.
        canvasPressed = false;
        UpdateCanvasRegion();
    };
    inkActions.onAction = [this](InkAction action) {
        if (action == InkAction::Undo)
            canvas.Undo();
        else
            canvas.Redo();
    };
}

bool OverlaySet::Create(HINSTANCE instance, std::wstring& failedWindow, DWORD& errorCode) {
    struct Entry {
        LayeredWindow* window;
        const wchar_t* className;
        const wchar_t* name;
    };
    const Entry entries[] = {
        {&canvas, kCanvasClass, L"画布"},       {&toolbar, kBarClass, L"工具栏"},
        {&pageBarLeft, kBarClass, L"左翻页栏"}, {&pageBarRight, kBarClass, L"右翻页栏"},
        {&penPanel, kBarClass, L"画笔面板"},    {&eraserPanel, kBarClass, L"橡皮面板"},
        {&inkActions, kBarClass, L"撤销栏"},    {&restoreBar, kBarClass, L"恢复栏"},
        {&board, kBoardClass, L"白板"},
    };
    // The bar class comes up seven times, so registering a class again has to count as success.
    // The 100 by 100 size holds only until Layout.
    for (const Entry& e : entries) {
        if (!RegisterOverlayClass(instance, e.className) ||
            !e.window->Create(0, 0, 100, 100, e.className)) {
            errorCode = ::GetLastError();
            failedWindow = e.name;
            return false;
        }
    }
    return true;
}

void OverlaySet::Show(const OverlayTarget& target) {
    // Set before ShowInkActions, which shows nothing while this is false.
    visible = true;
    Layout(target);
    canvas.Show(true);
    for (ButtonBar* bar : bars)
        bar->Show(true);
    ShowInkActions();
    if (restoreBar.Choices().Any())
        restoreBar.Show(true);
    Raise();
}

void OverlaySet::Hide() {
    visible = false;
    HideBoard();
    canvasPressed = false;
    canvas.Show(false);
    for (ButtonBar* bar : bars)
        bar->Show(false);
    inkActions.Show(false);
    restoreBar.Show(false);
    for (Panel* panel : panels)
        panel->Show(false);
    UpdateCanvasRegion();
}

void OverlaySet::ShowRestoreOffer(const RestoreChoices& choices) {
    restoreBar.SetChoices(choices);
    PlaceRestoreBar();
    // While the overlays are down the choices are only stored in the bar; Show looks at them again
    // and brings it up.
    const bool wanted = visible && choices.Any();
    if (wanted != restoreBar.IsVisible())
        restoreBar.Show(wanted);
    if (wanted)
        restoreBar.BringToTop();
    UpdateCanvasRegion();
}

void OverlaySet::PlaceRestoreBar() {
    const RECT t = toolbar.ScreenRect();
    const POINT at =
        PlaceAboveToolbar(POINT{t.left, t.top}, Size{toolbar.Width(), toolbar.Height()},
                          Size{restoreBar.Width(), restoreBar.Height()});
    restoreBar.MoveTo(at.x, at.y);
}

void OverlaySet::Refresh(const OverlayTarget& target) {
    if (!visible)
        return;
    Layout(target);
    for (ButtonBar* bar : bars)
        bar->Show(true);
    ShowInkActions();
    Raise();
}

void OverlaySet::ShowInkActions() {
    const InkMode tool = canvas.Mode();
    const bool wanted = visible && (tool == InkMode::Pen || tool == InkMode::Eraser);
    if (wanted)
        inkActions.SetAvailable(canvas.CanUndo(), canvas.CanRedo());
    if (wanted != inkActions.IsVisible())
        inkActions.Show(wanted);
}

void OverlaySet::SetTool(InkMode mode) {
    ClosePanels();
    canvas.SetMode(mode);
    toolbar.SetSelectedTool(mode == InkMode::Pen      ? ToolbarCommand::Pen
                            : mode == InkMode::Eraser ? ToolbarCommand::Eraser
                                                      : ToolbarCommand::Pointer);
    // Comes before Raise, which lifts this bar only if it is visible and then cuts its hole;
    // ShowInkActions leaves the region alone.
    ShowInkActions();
    Raise();
}

void OverlaySet::TogglePanel(PanelKind kind) {
    // A click taken after the overlays went (the show closed under it) opens nothing.
    if (!visible)
        return;
    Panel& which = PanelOf(kind);
    // Asked before ClosePanels hides both panels, or a second click on the button would open its
    // panel again. Closing both first keeps at most one open.
    if (which.IsVisible()) {
        ClosePanels();
        return;
    }
    ClosePanels();
    PlacePanelOf(kind);
    which.Show(true);
    which.BringToTop();
    UpdateCanvasRegion();
}

void OverlaySet::ClosePanels() {
    for (Panel* panel : panels)
        panel->Show(false);
    UpdateCanvasRegion();
}

void OverlaySet::CanvasPressed() {
    // Set first, so that the region ClosePanels recomputes already has no holes.
    canvasPressed = true;
    ClosePanels();
}

void OverlaySet::Raise() {
    // Each call puts its window above those raised before it, so this order is the stacking from
    // bottom to top.
    if (boardShown)
        board.BringToTop();
    canvas.BringToTop();
    for (ButtonBar* bar : bars)
        bar->BringToTop();
    if (inkActions.IsVisible())
        inkActions.BringToTop();
    if (restoreBar.IsVisible())
        restoreBar.BringToTop();
    for (Panel* panel : panels) {
        if (panel->IsVisible())
            panel->BringToTop();
    }
    UpdateCanvasRegion();
}

void OverlaySet::ShowPageOnBars(int page, int count) {
    pageBarLeft.SetPage(page, count);
    pageBarRight.SetPage(page, count);
}

void OverlaySet::ShowBoard(const BoardLook& look) {
    board.SetLook(look);
    if (!boardShown) {
        // Set before SetSlideAspect, which picks the whole-canvas mapping by it. Passing the
        // stored aspect again carries no ink, as it cannot be both unknown and known.
        boardShown = true;
        SetSlideAspect(slideAspect);
        board.Show(true);
    }
    Raise();
}

void OverlaySet::HideBoard() {
    if (!boardShown)
        return;
    boardShown = false;
    board.Show(false);
    SetSlideAspect(slideAspect);
}

void OverlaySet::ShowBoardPageOnBars(int page, int count) {
    pageBarLeft.SetBoardPage(page, count);
    pageBarRight.SetBoardPage(page, count);
}

void OverlaySet::SetPagesBlocked(bool on) {
    pageBarLeft.SetBlocked(on);
    pageBarRight.SetBlocked(on);
}

void OverlaySet::SetSlideAspect(float aspect) {
    // True only on the step from unknown to known: 0 to 1.5 carries the ink, while 1.5 to 1.33 or
    // 1.5 to 0 does not. The negated test counts a NaN as unknown too.
    const bool placedNow = !(slideAspect > 0) && aspect > 0;
    if (placedNow) {
        const float w = static_cast<float>(canvas.Width());
        const float h = static_cast<float>(canvas.Height());
        // Aspect 0 stands for the whole window, the mapping the ink was drawn under until now.
        const SlideMapping whole = MappingForSlide(SlideRectInWindow(0, w, h));
        const SlideMapping slide = MappingForSlide(SlideRectInWindow(aspect, w, h));
        // The board's ink maps to the whole canvas whatever the slide.
        if (whole != slide) {
            document.CarryStrokes(whole, slide,
                                  [](PageKey page) { return page.kind != PageKind::Board; });
            if (onInkCarried)
                onInkCarried(whole, slide);
        }
    }
    slideAspect = aspect;
    // The board is as large as the canvas: its ink is drawn over the whole of it.
    const InkRect slide =
        SlideRectInWindow(boardShown ? 0.0f : slideAspect, static_cast<float>(canvas.Width()),
                          static_cast<float>(canvas.Height()));
    canvas.SetSlideMapping(MappingForSlide(slide));
}

void OverlaySet::Layout(const OverlayTarget& target) {
    dpi = target.dpi;
    const int h = target.rect.bottom - target.rect.top;
    // The canvas gets its bounds before SetSlideAspect below, which reads its width and height. A
    // target from 1920,0 to 3200,1024 makes it 1280 wide and 1024 high.
    canvas.SetBounds(target.rect.left, target.rect.top, target.rect.right - target.rect.left, h);
    board.SetBounds(target.rect.left, target.rect.top, target.rect.right - target.rect.left, h);
    if (boardShown)
        board.Redraw();
    SetSlideAspect(slideAspect);
    // The three bars are laid out before PlaceBars, which needs their sizes for this height and
    // DPI.
    toolbar.Layout(h, dpi);
    pageBarLeft.Layout(h, dpi);
    pageBarRight.Layout(h, dpi);
    const BarPlacement p = PlaceBars(target.rect, Size{toolbar.Width(), toolbar.Height()},
                                     Size{pageBarLeft.Width(), pageBarLeft.Height()},
                                     Size{pageBarRight.Width(), pageBarRight.Height()});
    pageBarLeft.MoveTo(p.left.x, p.left.y);
    toolbar.MoveTo(p.toolbar.x, p.toolbar.y);
    pageBarRight.MoveTo(p.right.x, p.right.y);
    inkActions.Layout(h, dpi);
    const POINT at = PlaceInkActions(p, Size{toolbar.Width(), toolbar.Height()},
                                     Size{pageBarRight.Width(), pageBarRight.Height()},
                                     Size{inkActions.Width(), inkActions.Height()});
    inkActions.MoveTo(at.x, at.y);
    restoreBar.Layout(h, dpi);
    // Reads the tool bar's screen rectangle, so it has to follow the tool bar's MoveTo; so do the
    // open panels below.
    PlaceRestoreBar();
    // An open panel goes with its tool bar (the show moved to another monitor).
    for (PanelKind kind : {PanelKind::Pen, PanelKind::Eraser}) {
        Panel& panel = PanelOf(kind);
        if (panel.IsVisible())
            PlacePanelOf(kind);
    }
}

void OverlaySet::PlacePanelOf(PanelKind kind) {
    Panel& panel = PanelOf(kind);
    // Comes before the panel's size is read for placing it. The DPI is the one kept from the last
    // Layout.
    panel.PrepareToOpen(canvas.Height(), dpi);
    const POINT at = PlacePanel(toolbar.ScreenRect(), AnchorOf(kind),
                                Size{panel.Width(), panel.Height()}, EnumMonitors());
    panel.MoveTo(at.x, at.y);
}

Panel& OverlaySet::PanelOf(PanelKind kind) noexcept {
    // The panels are of different types, so one side is cast to the base to let the conditional
    // yield a Panel reference.
    return kind == PanelKind::Pen ? static_cast<Panel&>(penPanel) : eraserPanel;
}

RECT OverlaySet::AnchorOf(PanelKind kind) const noexcept {
    return kind == PanelKind::Pen ? toolbar.PenAnchor() : toolbar.EraserAnchor();
}

std::vector<RECT> OverlaySet::CanvasHoles() const {
    std::vector<RECT> holes;
    // A stroke keeps every point it crosses: an old hole would drop its moves there.
    if (canvasPressed)
        return holes;
    for (ButtonBar* bar : bars) {
        if (bar->IsVisible())
            holes.push_back(bar->ScreenRect());
    }
    if (inkActions.IsVisible())
        holes.push_back(inkActions.ScreenRect());
    if (restoreBar.IsVisible())
        holes.push_back(restoreBar.ScreenRect());
    for (Panel* panel : panels) {
        if (panel->IsVisible())
            holes.push_back(panel->ScreenRect());
    }
    return holes;
}

void OverlaySet::UpdateCanvasRegion() {
    // The region is a snapshot of screen rectangles, so a bar or panel shown, hidden or moved
    // needs this call afterwards.
    canvas.SetRegion(CanvasHoles());
}

}  // namespace tpt
