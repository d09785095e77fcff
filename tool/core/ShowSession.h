#pragma once
// The slide show the overlays are following: which window it is, the page
// bookkeeping, and keeping the canvas's ink page and the page bars' labels in
// step with it. The detection tick, the page bars and the poller's reports
// all come through here.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/Settings.h"
#include "tool/core/OverlaySet.h"
#include "tool/core/PageState.h"
#include "tool/overlay/PageBar.h"
#include "tool/show/KeyInjection.h"
#include "tool/show/PresentationPoller.h"
#include "tool/show/SlideShowDetection.h"

namespace tpt {

class AnnotationKeeper;

// What the tick knows of the tracked window when it finds a show window.
struct TrackedWindowFacts {
    HWND window = nullptr;
    DWORD processId = 0;
    bool stillSlideShow = false;  // visible, covering a monitor, no caption
};

// Whether the found show window is a new show. Another full-screen window of
// the program being followed (PowerPoint's presenter view) is not, as long as
// the tracked window still shows slides.
bool IsNewShow(const TrackedWindowFacts& tracked, HWND found, DWORD foundProcessId) noexcept;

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
    // A position read by the poller, applied on this thread; a read begun
    // for an earlier show, or before the overlays were last hidden, is dropped.
    void OnPositionReport(const PositionReport& report);
    // The generation the poller's reads are tagged with now.
    uint32_t Generation() const noexcept { return generation; }
    // Keeps the inked slides as pictures when the show ends or turns; none: nothing kept.
    void SetAnnotations(AnnotationKeeper* keeper) noexcept { annotations = keeper; }
    // The presentation's name as the automation reports it.
    void OnPresentationName(std::wstring name);

    // How page keys go out; tests put a refusing one in.
    std::function<bool(HWND, bool forward, int keyMode)> sendPageKey = [](HWND w, bool f, int m) {
        return SendPageKey(w, f, m);
    };

    HWND Window() const noexcept { return showWindow; }
    const PageState& Pages() const noexcept { return pages; }

  private:
    void CorrectPageNumber();
    void NextGeneration() noexcept;

    OverlaySet& overlays;
    PresentationPoller& poller;
    const Settings& settings;
    HWND showWindow = nullptr;
    HWND coveringWindow = nullptr;  // another window of the show's program on top
    PageState pages;
    uint32_t generation = 0;
    bool forced = false;
    AnnotationKeeper* annotations = nullptr;
};

// Where the overlays go: over the show window when there is one, else on
// the primary monitor.
OverlayTarget FindOverlayTarget();

}  // namespace tpt
