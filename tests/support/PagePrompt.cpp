/*
 * Walks the child windows of a prompt and sorts their handles into a PagePromptControls by window
 * class and, for buttons, by control id.
 */
#include "support/PagePrompt.h"

#include "support/TestWindows.h"

namespace tpt::test {
namespace {

// Returning TRUE throughout visits all descendants, so when two of them match the same member, the
// later one replaces the earlier.
BOOL CALLBACK Collect(HWND child, LPARAM data) noexcept {
    auto* c = reinterpret_cast<PagePromptControls*>(data);
    const std::wstring cls = WindowClass(child);
    const int id = ::GetDlgCtrlID(child);
    if (_wcsicmp(cls.c_str(), L"Static") == 0)
        c->label = child;
    if (_wcsicmp(cls.c_str(), L"Edit") == 0)
        c->edit = child;
    if (_wcsicmp(cls.c_str(), L"Button") == 0 && id == IDOK)
        c->ok = child;
    if (_wcsicmp(cls.c_str(), L"Button") == 0 && id == IDCANCEL)
        c->cancel = child;
    return TRUE;
}

}  // namespace

PagePromptControls PagePromptControlsOf(HWND prompt) {
    PagePromptControls c;
    c.window = prompt;
    ::EnumChildWindows(prompt, Collect, reinterpret_cast<LPARAM>(&c));
    return c;
}

}  // namespace tpt::test
