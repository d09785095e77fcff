#pragma once
// What the log says of the followed show: taken up and ended, away for a
// moment and back, the overlays moved to another window of the program, where
// the page number comes from, each kind of automation failure once per show,
// and page keys that did not reach the show. Nothing per tick or per read.

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

#include "tool/show/PresentationAutomation.h"

namespace tpt {

enum class PageSource { None, Automation, OwnCount, Prompt };

class ShowDiary {
  public:
    // continued: the window of a show that ended away came back in time.
    void TakenUp(HWND window, bool continued = false);
    void Ended(const wchar_t* why);
    void Away();
    void Back(uint64_t awayMs);
    void MovedTo(HWND window);
    // One read applied: the page's source when it changed, a failure the
    // first time this show has it.
    void Read(int position, const AutomationFailure& failure);
    void PageTyped(int page);
    void KeyNotDelivered(bool forward, int keyMode);
    // The show's process stands above the tool's: nothing the tool sends reaches it.
    void ShowOutranksTool();

  private:
    std::set<AutomationStep> failuresSeen;
    PageSource source = PageSource::None;
};

// "powerpnt.exe, window 1920,0 1280x1024, monitor 2 of 2 (1920,0 1280x1024), dpi 96"
std::wstring DescribeShowWindow(HWND window);
// "SlideShowWindows: 0x80020006"
std::wstring DescribeFailure(const AutomationFailure& failure);

}  // namespace tpt
