#pragma once
// The slide show the overlays are following: which window it is, the page
// bookkeeping, and keeping the canvas's ink page and the page bars' labels in
// step with it. The detection tick, the page bars and the poller's reports
// all come through here.

#include <windows.h>

#include <optional>

#include "common/Settings.h"
#include "tool/core/OverlaySet.h"
#include "tool/core/PageState.h"
#include "tool/overlay/PageBar.h"
#include "tool/show/PresentationPoller.h"
#include "tool/show/SlideShowDetection.h"

namespace tpt {

class ShowSession {
  public:
    ShowSession(OverlaySet& overlays, PresentationPoller& poller, const Settings& settings) noexcept
        : overlays(overlays), poller(poller), settings(settings) {}
    ShowSession(const ShowSession&) = delete;
    ShowSession& operator=(const ShowSession&) = delete;

    // --force: the overlays stay up with no show behind them.
    void SetForced(bool on) noexcept { forced = on; }
    bool Forced() const noexcept { return forced; }

    // One detection result. A new show window starts afresh: no ink, page 1,
    // the pointer. With none the overlays go (unless forced).
    void OnDetected(const std::optional<SlideShowWindow>& show);
    // Shows the overlays on the show's monitor or, without a show, the primary one.
    void ShowOverlays();
    void HideOverlays();

    void OnPageCommand(PageBarCommand command);
    // Sends the page key to the show and counts the page.
    void TurnPage(int delta);
    // Sends Escape to the show and hides the overlays.
    void EndShow();
    // A position read by the poller, applied on this thread.
    void OnPositionReport(int position, int count);

    HWND Window() const noexcept { return showWindow; }
    const PageState& Pages() const noexcept { return pages; }

  private:
    void CorrectPageNumber();
    void ShowPage(int page, int count);

    OverlaySet& overlays;
    PresentationPoller& poller;
    const Settings& settings;
    HWND showWindow = nullptr;
    PageState pages;
    bool forced = false;
};

// Where the overlays go: over the show window when there is one, else on
// the primary monitor.
OverlayTarget FindOverlayTarget();

}  // namespace tpt
