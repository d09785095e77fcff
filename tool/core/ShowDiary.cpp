/*
 * Turns the events of a followed show into log lines. Two pieces of state keep the log short: the
 * failure steps already written and the last page source. TakenUp clears both, so it has to run
 * before the first Read of a show. Read compares each result with that state, while the event
 * methods write on every call and leave it to the caller to call them once per event.
 */
#include "tool/core/ShowDiary.h"

#include <vector>

#include "common/Log.h"
#include "common/Settings.h"
#include "tool/core/OverlayPlacement.h"
#include "tool/show/SlideShowDetection.h"

namespace tpt {
namespace {

const wchar_t* StepName(AutomationStep step) {
    switch (step) {
        case AutomationStep::None:
            return L"nothing";
        case AutomationStep::Application:
            return L"no presentation program answers";
        case AutomationStep::ShowWindow:
            return L"the program offers no slide-show window";
        case AutomationStep::Position:
            return L"CurrentShowPosition";
        case AutomationStep::Count:
            return L"Slides.Count";
        case AutomationStep::Unanswered:
            return L"a program did not answer in time";
    }
    // Reached only by a value outside the listed steps. The result goes into a std::wstring, so it
    // must not be null.
    return L"?";
}

}  // namespace

std::wstring DescribeShowWindow(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    const std::vector<MonitorEntry> monitors = EnumMonitors();
    const MonitorEntry monitor = MonitorForRect(rect, monitors);
    // The number in the log counts from 1: a match at i = 1 of two monitors reads "monitor 2 of
    // 2". It stays 0 when no entry has the same four edges.
    size_t index = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& m = monitors[i].rect;
        if (m.left == monitor.rect.left && m.top == monitor.rect.top &&
            m.right == monitor.rect.right && m.bottom == monitor.rect.bottom) {
            index = i + 1;
            break;
        }
    }
    const std::wstring image = ProcessImageName(processId);
    return (image.empty() ? L"?" : image) + L", window " + Log::Rect(rect) + L", monitor " +
           std::to_wstring(index) + L" of " + std::to_wstring(monitors.size()) + L" (" +
           Log::Rect(monitor.rect) + L"), dpi " + std::to_wstring(monitor.dpi);
}

std::wstring DescribeFailure(const AutomationFailure& failure) {
    // The cast keeps the bits of a negative result: -2147352570 is written as 0x80020006.
    return std::wstring(StepName(failure.step)) + L": " +
           Log::Hex(static_cast<uint32_t>(failure.result));
}

void ShowDiary::TakenUp(HWND window, bool continued) {
    // Cleared for a continued show too, so a failure it had before the break is logged once more.
    failuresSeen.clear();
    source = PageSource::None;
    Log::Write((continued ? L"show continued (back within a minute): " : L"show taken up: ") +
               DescribeShowWindow(window));
}

void ShowDiary::Ended(const wchar_t* why) {
    Log::Write(std::wstring(L"show ended: ") + why);
}

void ShowDiary::Away() {
    Log::Write(L"show window away (hidden, moved or resized): the overlays wait");
}

void ShowDiary::Back(uint64_t awayMs) {
    Log::Write(L"show window back after " + std::to_wstring(awayMs) + L" ms");
}

void ShowDiary::MovedTo(HWND window) {
    Log::Write(L"overlays moved to the window automation names as the show: " +
               DescribeShowWindow(window));
}

void ShowDiary::Read(int position, const AutomationFailure& failure) {
    // The None test comes first, so a read without a failure adds nothing to the set.
    if (failure.step != AutomationStep::None && failuresSeen.insert(failure.step).second)
        Log::Write(L"automation: " + DescribeFailure(failure));
    // A typed page stays the source while reads give no position. Once a read gives one, the
    // source is Automation, and a later read without a position falls to OwnCount, not back to
    // Prompt.
    const PageSource now = position > 0                   ? PageSource::Automation
                           : source == PageSource::Prompt ? PageSource::Prompt
                                                          : PageSource::OwnCount;
    if (now == source)
        return;
    source = now;
    // Prompt needs no branch: it is chosen only when it already was the source, and that returned
    // above.
    if (now == PageSource::Automation)
        Log::Write(L"page number: from automation");
    else if (now == PageSource::OwnCount)
        Log::Write(L"page number: counted by the tool, automation gives none");
}

void ShowDiary::PageTyped(int page) {
    source = PageSource::Prompt;
    Log::Write(L"page number: typed into the prompt (" + std::to_wstring(page) + L")");
}

void ShowDiary::ShowOutranksTool() {
    Log::Write(
        L"the show runs at a higher integrity level than the tool (as administrator): its pages "
        L"cannot be turned from here and its automation is out of reach; start the tool as "
        L"administrator too, or the show without");
}

void ShowDiary::KeyNotDelivered(bool forward, int keyMode) {
    Log::Write(std::wstring(L"page key not delivered: ") + (forward ? L"Page Down" : L"Page Up") +
               (keyMode == KeyModePostMessage ? L" (posted)"
                                              : L" (synthesised; the show was not in front)"));
}

}  // namespace tpt
