#include "tool/core/ShowSession.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "tool/core/OverlayPlacement.h"
#include "tool/show/KeyInjection.h"
#include "tool/show/PageNumberPrompt.h"

namespace tpt {

namespace {

const wchar_t kPagePrompt[] = L"当前幻灯片是第几页？（COM 读不到页码时用它校正）";

// Leading decimal digits of a text; 0 when there are none.
int LeadingNumber(const wchar_t* text) {
    // Wider than the result, so that the step past the limit cannot overflow before it is tested.
    // "12a" gives 12, "a1" gives 0 and "99999999999" gives 2147483647.
    long long value = 0;
    for (const wchar_t* p = text; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<int>(value);
}

// The part of the detection rules that needs no process lookup.
bool StillShowsSlides(HWND window) {
    if (!window || !::IsWindow(window) || !::IsWindowVisible(window))
        return false;
    RECT rect{};
    if (!::GetWindowRect(window, &rect))
        return false;
    // Listed anew on each call, so a monitor added or removed since the last tick counts at once.
    std::vector<RECT> monitors;
    for (const MonitorEntry& m : EnumMonitors())
        monitors.push_back(m.rect);
    return IsSlideShowGeometry(rect, ::GetWindowLongPtrW(window, GWL_STYLE), monitors);
}

// Gives 0 for a null window or one that is gone; callers take 0 as "process not known".
DWORD ProcessOf(HWND window) {
    DWORD id = 0;
    if (window)
        ::GetWindowThreadProcessId(window, &id);
    return id;
}

// The order matters: a window that is gone does not show slides either, so it has to be tested
// first. The wait is named only when no other program's show was found.
const wchar_t* EndReason(const TickFacts& facts) noexcept {
    if (!facts.trackedAlive)
        return L"its window is gone";
    if (!facts.trackedShows && facts.found != FoundShow::OtherProgram)
        return L"its window was away for 2 s";
    return L"another program's show was found";
}

bool SameRect(const RECT& a, const RECT& b) noexcept {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Only gathers facts and changes nothing; DecideTick judges them.
TickFacts ShowSession::FactsFor(const std::optional<SlideShowWindow>& show) const {
    TickFacts facts;
    facts.now = clock();
    facts.awaySince = awaySince;
    facts.tracking = showWindow != nullptr;
    if (facts.tracking) {
        // Windows can give the handle of a destroyed window to a new one, so the process has to
        // match as well.
        facts.trackedAlive = ::IsWindow(showWindow) && ProcessOf(showWindow) == showProcess;
        facts.trackedShows = facts.trackedAlive && StillShowsSlides(showWindow);
    }
    // The tracked window belongs to the followed process too, so it is compared before the process
    // is. With nothing tracked, a window found counts as OtherProgram.
    if (!show)
        facts.found = FoundShow::None;
    else if (show->window == showWindow)
        facts.found = FoundShow::Tracked;
    else if (facts.tracking && showProcess != 0 && ProcessOf(show->window) == showProcess)
        facts.found = FoundShow::SameProgram;
    else
        facts.found = FoundShow::OtherProgram;
    return facts;
}

void ShowSession::OnDetected(const std::optional<SlideShowWindow>& show) {
    const TickFacts facts = FactsFor(show);
    switch (DecideTick(facts)) {
        case TickDecision::Idle:
            // Only a window that still exists but shows no slides is remembered as paused; one
            // that is gone cannot be continued.
            StopTracking(EndReason(facts), facts.trackedAlive && !facts.trackedShows);
            return;
        case TickDecision::TakeUp:
            // Logged before TakeUp, which replaces the tracked window and writes the new show's
            // line.
            if (showWindow)
                diary.Ended(EndReason(facts));
            TakeUp(show->window);
            ShowOverlays();
            return;
        case TickDecision::Away:
            // Hidden meanwhile; the reads go on, their reports wait for the return.
            if (!awaySince) {
                // Set on the first tick away only. Away at 1000 and still at 1500, then back at
                // 2000, is logged as 1000 ms.
                awaySince = facts.now;
                diary.Away();
                if (overlays.Visible() && !forced)
                    overlays.Hide();
            }
            return;
        case TickDecision::Showing:
            break;
    }
    if (awaySince)
        diary.Back(facts.now - *awaySince);
    awaySince.reset();
    if (facts.found == FoundShow::SameProgram) {
        // The followed program put another full-screen window on top (its
        // presenter view): the show goes on, the overlays stay above.
        if (show->window != coveringWindow) {
            // Remembered so that the overlays are raised once for each new covering window, not on
            // every tick.
            coveringWindow = show->window;
            overlays.Raise();
        }
    } else {
        coveringWindow = nullptr;
    }
    RECT now{};
    ::GetWindowRect(showWindow, &now);
    // Shown again (after a moment away or the end-show button), or the window
    // moved to another monitor or size: laid out where it is now.
    if (!overlays.Visible() || !SameRect(now, laidOutOn))
        ShowOverlays();
}

void ShowSession::OnDisplayChange() {
    OnDetected(FindSlideShowWindow());
    // A change of DPI or monitors can leave the window's rectangle as it was, which OnDetected
    // would take as already laid out.
    if (overlays.Visible())
        ShowOverlays();
}

void ShowSession::TakeUp(HWND window) {
    const DWORD process = ProcessOf(window);
    const bool continued =
        paused &&
        ContinuesPausedShow(*paused, reinterpret_cast<uintptr_t>(window), process, clock());
    paused.reset();
    ShowChanged();
    coveringWindow = nullptr;
    awaySince.reset();
    showWindow = window;
    showProcess = process;
    poller.SetTrackedWindow(window);
    diary.TakenUp(window, continued);
    outOfReach = process != 0 && showOutranksTool && showOutranksTool(process);
    overlays.SetPagesBlocked(outOfReach);
    if (outOfReach) {
        diary.ShowOutranksTool();
        if (onShowOutranksTool)
            onShowOutranksTool();
    }
    if (continued) {
        if (onShowStarting)
            onShowStarting(ShowStart::Continued);
        ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
    } else {
        if (onShowStarting)
            onShowStarting(ShowStart::New);  // the last show's ink is kept first
        overlays.canvas.ClearAll();
        overlays.canvas.SetPage(1);
        pageUnread = true;
        pages.Reset();
        viewState = 0;
        facts = PresentationFacts{};
        overlays.SetSlideAspect(0);
        ShowPageOnBars(0, 0);
        overlays.SetTool(InkMode::None);
    }
    NextGeneration();
    poller.SetEnabled(true);
}

void ShowSession::StopTracking(const wchar_t* why, bool away) {
    const bool wasTracking = showWindow != nullptr;
    if (wasTracking)
        diary.Ended(why);
    if (wasTracking && away) {
        paused = PausedShow{reinterpret_cast<uintptr_t>(showWindow), showProcess, clock()};
    }
    if (wasTracking)
        ShowChanged();
    showWindow = nullptr;
    showProcess = 0;
    coveringWindow = nullptr;
    awaySince.reset();
    outOfReach = false;
    overlays.SetPagesBlocked(false);
    poller.SetTrackedWindow(nullptr);
    if (forced)
        return;
    // A show that went away while its overlays waited hidden ends here too.
    if (overlays.Visible() || wasTracking)
        HideOverlays(wasTracking && away ? ShowEnd::Paused : ShowEnd::Over);
}

// The show's own rectangle while it shows slides, otherwise the primary monitor, as for overlays
// forced up without a show.
OverlayTarget ShowSession::Target() const {
    const std::vector<MonitorEntry> monitors = EnumMonitors();
    RECT rect{};
    if (showWindow && ::IsWindow(showWindow) && StillShowsSlides(showWindow) &&
        ::GetWindowRect(showWindow, &rect)) {
        return OverlayTarget{rect, MonitorForRect(rect, monitors).dpi};
    }
    const MonitorEntry primary = PrimaryTarget(monitors);
    return OverlayTarget{primary.rect, primary.dpi};
}

void ShowSession::ShowOverlays() {
    const OverlayTarget target = Target();
    // OnDetected compares the show window with this rectangle to notice a move or a new size.
    laidOutOn = target.rect;
    overlays.Show(target);
}

void ShowSession::HideOverlays(ShowEnd why) {
    if (onShowEnded)
        onShowEnded(why);
    overlays.Hide();
    NextGeneration();
    poller.SetEnabled(false);
}

void ShowSession::NextGeneration() noexcept {
    ++generation;
    poller.SetGeneration(generation);
}

void ShowSession::OnPageCommand(PageBarCommand command) {
    switch (command) {
        case PageBarCommand::Previous:
            TurnPage(-1);
            break;
        case PageBarCommand::Next:
            TurnPage(+1);
            break;
        case PageBarCommand::Label:
            CorrectPageNumber();
            break;
    }
}

void ShowSession::TurnPage(int delta) {
    // Windows drops the keys without a word: a page counted here would never turn.
    if (outOfReach)
        return;
    if (!showWindow || !::IsWindow(showWindow)) {
        auto show = FindSlideShowWindow();
        if (!show)
            return;
        showWindow = show->window;
        showProcess = ProcessOf(showWindow);
        poller.SetTrackedWindow(showWindow);
    }
    if (onBeforePageTurn)
        onBeforePageTurn(showWindow);  // while this slide is still shown
    // A key that did not reach the show turned nothing: nothing moves.
    if (!sendPageKey(showWindow, delta > 0, settings.keyMode)) {
        diary.KeyNotDelivered(delta > 0, settings.keyMode);
        return;
    }
    pages.Turn(delta, clock());
    pageUnread = false;  // counted from the page the canvas began on
    viewState = 0;       // a page key brings the slide back from the program's own screens
    ShowPageOnCanvas();
    ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
    overlays.Raise();
}

void ShowSession::GoToPosition(int position) {
    if (!showWindow || position <= 0)
        return;
    if (onBeforePageTurn)
        onBeforePageTurn(showWindow);
    poller.MoveTo(position);
    pages.Turn(position - pages.localPage, clock());
    pageUnread = false;
    ShowPageOnCanvas();
    ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
}

PageKey ShowSession::CanvasPage() const {
    return PageForViewState(viewState, facts.slides.KeyFor(pages.localPage));
}

void ShowSession::ShowPageOnCanvas() {
    if (!canvasHeld)
        overlays.canvas.SetPage(CanvasPage());
}

void ShowSession::ShowPageOnBars(int page, int count) {
    if (!canvasHeld)
        overlays.ShowPageOnBars(page, count);
}

void ShowSession::HoldCanvas(bool held) {
    if (held == canvasHeld)
        return;
    // While held, the page bookkeeping goes on and only the display waits. Held on page 3 and
    // turned twice, the canvas goes straight to page 5 on release.
    canvasHeld = held;
    if (held)
        return;
    ShowPageOnCanvas();
    ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
}

void ShowSession::EndShow() {
    if (onBeforePageTurn)
        onBeforePageTurn(showWindow);  // the last slide, while it is still shown
    if (showWindow && ::IsWindow(showWindow))
        SendEscapeKey(showWindow, settings.keyMode);
    HideOverlays();
}

void ShowSession::OnPositionReport(const PositionReport& report) {
    if (report.generation != generation)
        return;
    FollowNamedWindow(report.window);
    // What a read says of the presentation holds whenever the read began, and
    // whatever the overlays do: the deck and the range are read once a show.
    LearnFromReport(report);
    if (report.moveAsked > 0 && !report.moved && showWindow)
        sendSlideNumber(showWindow, report.moveAsked, settings.keyMode);
    if (!overlays.Visible())
        return;  // the page waits for the window's return
    if (!pages.Report(report.position, report.count, report.readBegan, clock()))
        return;
    viewState = report.viewState;
    if (pageUnread && report.position > 0) {
        pageUnread = false;
        // Ink drawn before the first read (a show that answers slowly) was drawn on
        // what the show showed: it goes there, a stroke under way included, instead of
        // staying behind on page 1.
        const PageKey shown = CanvasPage();
        if (!canvasHeld && overlays.canvas.ShownPage() == PositionPage(1) &&
            shown != PositionPage(1))
            overlays.canvas.RebindPage(PositionPage(1), shown);
    }
    diary.Read(report.position, report.failure);
    ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
    ShowPageOnCanvas();
}

void ShowSession::LearnFromReport(const PositionReport& report) {
    SlideIdentity& slides = facts.slides;
    bool changed = false;
    if (report.deckRead && report.count > 0) {
        slides.LearnDeck(report.slideIds);
        facts.slideIds = report.slideIds;
        facts.aspect = report.aspect;
        overlays.SetSlideAspect(report.aspect);
        changed = true;
    }
    if (report.showIsDeck) {
        slides.LearnShowIsDeck(*report.showIsDeck);
        changed = true;
    }
    const PageKey before = slides.KeyFor(report.position);
    if (const std::optional<PageRebinding> learnt = slides.Learn(report.position, report.slideId)) {
        overlays.canvas.RebindPage(learnt->from, learnt->to);
        changed = changed || slides.KeyFor(report.position) != before;
    }
    if (report.showIsDeck == true) {
        // Ink drawn on a position the tool turned to before any read named its
        // slide goes to that slide, now that the deck names every position.
        for (PageKey page : overlays.canvas.Document().InkedPages()) {
            const PageKey slide =
                page.kind == PageKind::Position ? slides.KeyFor(page.value) : page;
            if (slide != page)
                overlays.canvas.RebindPage(page, slide);
        }
    }
    if (slides.Placed() != facts.deckRead) {
        facts.deckRead = slides.Placed();
        changed = true;
    }
    if (!report.presentationName.empty() && report.presentationName != facts.name) {
        facts.name = report.presentationName;
        changed = true;
    }
    if (!report.fullName.empty() && report.fullName != facts.fullName) {
        facts.fullName = report.fullName;
        changed = true;
    }
    if (report.count > 0 && report.count != facts.count) {
        facts.count = report.count;
        changed = true;
    }
    if (changed && onPresentation)
        onPresentation(facts);
}

void ShowSession::FollowNamedWindow(HWND named) {
    if (!named || !showWindow || named == showWindow)
        return;
    // Only a window of the followed program that shows slides itself: the
    // audience's window while the presenter view was taken first.
    if (!::IsWindow(named) || ::GetAncestor(named, GA_ROOT) != named ||
        ProcessOf(named) != showProcess || !StillShowsSlides(named)) {
        return;
    }
    // showProcess needs no change, as the test above proved it equal. The show is the same one, so
    // pages, ink and an open prompt stay.
    showWindow = named;
    coveringWindow = nullptr;
    awaySince.reset();
    poller.SetTrackedWindow(named);
    diary.MovedTo(named);
    if (overlays.Visible())
        ShowOverlays();
}

void ShowSession::ShowChanged() {
    // Lets CorrectPageNumber notice that the show changed while its prompt was open.
    ++showSerial;
    // The prompt belongs to the show it was opened for.
    ClosePageNumberPrompt();
}

void ShowSession::CorrectPageNumber() {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%d", pages.localPage > 1 ? pages.localPage : 1);
    // Taken before the prompt opens; if the show has changed by the time it returns, the answer is
    // dropped.
    const uint32_t openedFor = showSerial;
    if (!PromptPageNumber(kPagePrompt, buffer, 16) || showSerial != openedFor)
        return;
    const int n = LeadingNumber(buffer);
    if (n <= 0)
        return;
    pages.localPage = n;
    diary.PageTyped(n);
    // Passes n itself, since DisplayedPage would prefer an earlier reported position.
    ShowPageOnBars(n, 0);
    ShowPageOnCanvas();
}

}  // namespace tpt
