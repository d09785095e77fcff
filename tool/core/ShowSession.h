#pragma once
// The slide show the overlays are following: which window it is and which
// page it is on, keeping the canvas's ink page and the page bars' labels in
// step with it. The detection tick, the page bars and the poller's reports
// all come through here; what the show's start, end and turns mean for the
// pictures and the kept ink is told through its events.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/Settings.h"
#include "tool/core/OverlaySet.h"
#include "tool/core/PageState.h"
#include "tool/core/ShowDiary.h"
#include "tool/core/ShowTracking.h"
#include "tool/core/SlideIdentity.h"
#include "tool/overlay/PageBar.h"
#include "tool/show/KeyInjection.h"
#include "tool/show/PresentationPoller.h"
#include "tool/show/ShowIntegrity.h"
#include "tool/show/SlideShowDetection.h"

namespace tpt {

enum class ShowStart {
    New,        // afresh: no ink, page 1, the pointer
    Continued,  // the same window back within a minute: everything as it was
};

// Why the overlays went with the show.
enum class ShowEnd {
    Over,    // it ended, or the tool ended it
    Paused,  // its window is away: the same window back within a minute continues it
};

// What the reads told of the presentation being shown.
struct PresentationFacts {
    std::wstring name;      // Name
    std::wstring fullName;  // FullName; empty when not known
    int count = 0;          // slides
    float aspect = 0;       // slide width / height; 0 when not known
    // The deck's aspect and slide IDs have been read, and where they name slides,
    // whether the show runs through the whole deck: what can be known of where
    // each slide is in the show is.
    bool deckRead = false;
    std::vector<int32_t> slideIds;  // in deck order
    // Which slide each position holds, as far as the reads told it.
    SlideIdentity slides;
};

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
    // the pointer. With none the overlays go (unless forced). A tracked window
    // that is away for a moment keeps the show: the overlays wait hidden.
    void OnDetected(const std::optional<SlideShowWindow>& show);
    // The monitors changed: the show is looked for and laid out again at once.
    void OnDisplayChange();
    // Shows the overlays on the tracked window's monitor or, without one, the
    // primary one.
    void ShowOverlays();
    void HideOverlays(ShowEnd why = ShowEnd::Over);
    // Where the overlays go now: the tracked window's rectangle and monitor
    // while it shows slides, else the primary monitor.
    OverlayTarget Target() const;

    void OnPageCommand(PageBarCommand command);
    // Sends the page key to the show and counts the page.
    void TurnPage(int delta);
    // Sends Escape to the show and hides the overlays.
    void EndShow();
    // A position read by the poller, applied on this thread; a read begun
    // for an earlier show, or before the overlays were last hidden, is
    // dropped. What a read tells of the presentation (its deck, the show's
    // range) and the answer to a move are taken also while the show's window
    // is away; its position waits for the window's return. When the read names another window of
    // the followed program as the show (the audience's window, not the presenter view), the
    // overlays follow that window.
    void OnPositionReport(const PositionReport& report);
    // The generation the poller's reads are tagged with now.
    uint32_t Generation() const noexcept { return generation; }
    // Moves the show to a position (through the automation, else by typing the
    // number); the page bars read it at once.
    void GoToPosition(int position);
    // While held (the board covers the show), reads and turns go on counting
    // the show's page, but the canvas and the page bars are left to the
    // holder; let go, they show the page the show is on now.
    void HoldCanvas(bool held);
    bool CanvasHeld() const noexcept { return canvasHeld; }
    // The program's view state as last read (PpSlideShowState; 0 not known).
    int32_t ViewState() const noexcept { return viewState; }
    // The page of ink the show's screen has now: the slide's, or one of the
    // program's own black, white or end screen.
    PageKey CanvasPage() const;

    // A show was taken up; a new one before its ink is cleared.
    std::function<void(ShowStart)> onShowStarting;
    // The overlays went with the show: it ended, or its window is away (paused).
    std::function<void(ShowEnd)> onShowEnded;
    // The tool is about to turn the show's page, while the slide is still shown.
    std::function<void(HWND)> onBeforePageTurn;
    // The presentation's name, file, count or deck became known or changed.
    std::function<void(const PresentationFacts&)> onPresentation;
    // Once per show: the show runs with more rights than the tool, so the
    // tool's keys never reach it (Windows drops them without a word).
    std::function<void()> onShowOutranksTool;

    // Whether the show's process stands above the tool's; asked once per show.
    // Tests put their own in (under Wine every process reads as elevated).
    std::function<bool(DWORD processId)> showOutranksTool = [](DWORD processId) {
        return ShowOutranksTool(ReadIntegrity(processId), ReadIntegrity(0));
    };
    bool ShowIsOutOfReach() const noexcept { return outOfReach; }

    // How page keys go out; tests put a refusing one in.
    std::function<bool(HWND, bool forward, int keyMode)> sendPageKey = [](HWND w, bool f, int m) {
        return SendPageKey(w, f, m);
    };
    // How a slide's number is typed into the show where the automation could
    // not move it; tests put their own in.
    std::function<bool(HWND, int number, int keyMode)> sendSlideNumber = [](HWND w, int n, int m) {
        return SendSlideNumber(w, n, m);
    };

    // The clock the away time is measured with; tests set their own.
    std::function<uint64_t()> clock = [] { return ::GetTickCount64(); };

    HWND Window() const noexcept { return showWindow; }
    // The tracked window while it shows slides; none while it is away (a
    // picture of it now would be of a hidden or resized window).
    HWND ShowingWindow() const noexcept { return awaySince ? nullptr : showWindow; }
    const PageState& Pages() const noexcept { return pages; }
    const SlideIdentity& Slides() const noexcept { return facts.slides; }
    const PresentationFacts& Presentation() const noexcept { return facts; }

  private:
    TickFacts FactsFor(const std::optional<SlideShowWindow>& show) const;
    void TakeUp(HWND window);
    // paused: the show ended because its window was away; it may come back.
    void StopTracking(const wchar_t* why, bool paused);
    void LearnFromReport(const PositionReport& report);
    void ShowPageOnCanvas();
    void ShowPageOnBars(int page, int count);
    void FollowNamedWindow(HWND named);
    // A show was taken up or ended: an open page-number prompt goes with it.
    void ShowChanged();
    void CorrectPageNumber();
    void NextGeneration() noexcept;

    OverlaySet& overlays;
    PresentationPoller& poller;
    const Settings& settings;
    HWND showWindow = nullptr;
    DWORD showProcess = 0;
    HWND coveringWindow = nullptr;  // another window of the show's program on top
    std::optional<uint64_t> awaySince;
    RECT laidOutOn{0, 0, 0, 0};  // the rectangle the overlays were last laid out on
    PageState pages;
    ShowDiary diary;
    PresentationFacts facts;
    std::optional<PausedShow> paused;
    uint32_t generation = 0;
    int32_t viewState = 0;
    uint32_t showSerial = 0;  // counts the shows taken up and ended
    bool outOfReach = false;  // the show outranks the tool: no page is turned from here
    bool forced = false;
    bool canvasHeld = false;
    // A new show whose page no read has named yet: the canvas began on page 1,
    // whatever slide the show started at.
    bool pageUnread = false;
};

}  // namespace tpt
