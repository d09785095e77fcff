#include "tool/core/ShowSession.h"

#include <cwchar>
#include <utility>
#include <vector>

#include "tool/annotations/AnnotationKeeper.h"
#include "tool/core/OverlayPlacement.h"
#include "tool/show/KeyInjection.h"
#include "tool/show/PageNumberPrompt.h"

namespace tpt {

namespace {

const wchar_t kPagePrompt[] = L"当前幻灯片是第几页？（COM 读不到页码时用它校正）";

// Leading decimal digits of a text; 0 when there are none.
int LeadingNumber(const wchar_t* text) {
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
    std::vector<RECT> monitors;
    for (const MonitorEntry& m : EnumMonitors())
        monitors.push_back(m.rect);
    return IsSlideShowGeometry(rect, ::GetWindowLongPtrW(window, GWL_STYLE), monitors);
}

DWORD ProcessOf(HWND window) {
    DWORD id = 0;
    if (window)
        ::GetWindowThreadProcessId(window, &id);
    return id;
}

}  // namespace

bool IsNewShow(const TrackedWindowFacts& tracked, HWND found, DWORD foundProcessId) noexcept {
    if (found == tracked.window)
        return false;
    if (!tracked.window || !tracked.stillSlideShow)
        return true;
    return tracked.processId == 0 || tracked.processId != foundProcessId;
}

OverlayTarget FindOverlayTarget() {
    const std::vector<MonitorEntry> monitors = EnumMonitors();
    if (auto show = FindSlideShowWindow())
        return OverlayTarget{show->rect, MonitorForRect(show->rect, monitors).dpi};
    const MonitorEntry primary = PrimaryTarget(monitors);
    return OverlayTarget{primary.rect, primary.dpi};
}

void ShowSession::OnDetected(const std::optional<SlideShowWindow>& show) {
    if (!show) {
        showWindow = nullptr;
        coveringWindow = nullptr;
        if (overlays.Visible() && !forced)
            HideOverlays();
        return;
    }
    if (show->window != showWindow) {
        const TrackedWindowFacts tracked{showWindow, ProcessOf(showWindow),
                                         StillShowsSlides(showWindow)};
        if (!IsNewShow(tracked, show->window, ProcessOf(show->window))) {
            // The followed program put another full-screen window on top
            // (its presenter view): the show goes on, the overlays stay above.
            if (show->window != coveringWindow) {
                coveringWindow = show->window;
                overlays.Raise();
            }
        } else {
            coveringWindow = nullptr;
            showWindow = show->window;
            if (annotations)
                annotations->ShowStarting();  // the last show's ink is written first
            overlays.canvas.ClearAll();
            overlays.canvas.SetPage(1);
            pages.Reset();
            overlays.ShowPageOnBars(0, 0);
            overlays.SetTool(InkMode::None);
            NextGeneration();
            poller.SetEnabled(true);
        }
    } else {
        coveringWindow = nullptr;
    }
    if (!overlays.Visible())
        ShowOverlays();
}

void ShowSession::ShowOverlays() {
    overlays.Show(FindOverlayTarget());
}

void ShowSession::HideOverlays() {
    if (annotations)
        annotations->ShowEnded();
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
    if (!showWindow || !::IsWindow(showWindow)) {
        auto show = FindSlideShowWindow();
        if (!show)
            return;
        showWindow = show->window;
    }
    if (annotations)
        annotations->BeforePageTurn(showWindow);  // while this slide is still shown
    // A key that did not reach the show turned nothing: nothing moves.
    if (!sendPageKey(showWindow, delta > 0, settings.keyMode))
        return;
    pages.Turn(delta, ::GetTickCount64());
    overlays.canvas.SetPage(pages.localPage);
    overlays.ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
    overlays.Raise();
}

void ShowSession::EndShow() {
    if (annotations)
        annotations->BeforePageTurn(showWindow);  // the last slide, while it is still shown
    if (showWindow && ::IsWindow(showWindow))
        SendEscapeKey(showWindow, settings.keyMode);
    HideOverlays();
}

void ShowSession::OnPositionReport(const PositionReport& report) {
    if (!overlays.Visible() || report.generation != generation)
        return;
    pages.Report(report.position, report.count, ::GetTickCount64());
    overlays.ShowPageOnBars(pages.DisplayedPage(), pages.slideCount);
    overlays.canvas.SetPage(pages.localPage);
}

void ShowSession::OnPresentationName(std::wstring name) {
    if (annotations)
        annotations->SetPresentationName(std::move(name));
}

void ShowSession::CorrectPageNumber() {
    wchar_t buffer[16];
    swprintf(buffer, 16, L"%d", pages.localPage > 1 ? pages.localPage : 1);
    if (!PromptPageNumber(kPagePrompt, buffer, 16))
        return;
    const int n = LeadingNumber(buffer);
    if (n <= 0)
        return;
    pages.localPage = n;
    overlays.ShowPageOnBars(n, 0);
    overlays.canvas.SetPage(n);
}

}  // namespace tpt
