#include "tool/core/ShowSession.h"

#include <cwchar>
#include <vector>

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

}  // namespace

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
        if (overlays.Visible() && !forced)
            HideOverlays();
        return;
    }
    if (show->window != showWindow) {
        showWindow = show->window;
        overlays.canvas.ClearAll();
        overlays.canvas.SetPage(1);
        pages.Reset();
        ShowPage(0, 0);
        overlays.SetTool(InkMode::None);
        poller.enabled.store(true);
    }
    if (!overlays.Visible())
        ShowOverlays();
}

void ShowSession::ShowOverlays() {
    overlays.Show(FindOverlayTarget());
}

void ShowSession::HideOverlays() {
    overlays.Hide();
    poller.enabled.store(false);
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
    SendPageKey(showWindow, delta > 0, settings.keyMode);
    pages.Turn(delta, ::GetTickCount64());
    overlays.canvas.SetPage(pages.localPage);
    ShowPage(pages.DisplayedPage(), pages.slideCount);
    overlays.Raise();
}

void ShowSession::EndShow() {
    if (showWindow && ::IsWindow(showWindow))
        SendEscapeKey(showWindow, settings.keyMode);
    HideOverlays();
}

void ShowSession::OnPositionReport(int position, int count) {
    if (!overlays.Visible())
        return;
    pages.Report(position, count, ::GetTickCount64());
    ShowPage(pages.DisplayedPage(), pages.slideCount);
    overlays.canvas.SetPage(pages.localPage);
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
    ShowPage(n, 0);
    overlays.canvas.SetPage(n);
}

void ShowSession::ShowPage(int page, int count) {
    overlays.ShowPageOnBars(page, count);
}

}  // namespace tpt
