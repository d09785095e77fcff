/*
 * Each search fills a Search record on the stack, passes its address through EnumWindows to the
 * Test callback and reads the match back from it. The waiting variant repeats that search through
 * WaitUntil, so the calling thread dispatches no messages meanwhile. The other functions work on
 * handles the caller already has.
 */
#include "support/TestWindows.h"

#include "support/Wait.h"

namespace tpt::test {
namespace {

struct Search {
    const wchar_t* className;
    DWORD processId;
    bool visibleOnly;
    HWND found = nullptr;
};

BOOL CALLBACK Test(HWND window, LPARAM data) noexcept {
    auto* search = reinterpret_cast<Search*>(data);
    if (search->visibleOnly && !::IsWindowVisible(window))
        return TRUE;
    if (search->processId != 0) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner != search->processId)
            return TRUE;
    }
    if (search->className) {
        wchar_t name[256];
        // A failed GetClassNameW counts as a mismatch, and the short circuit keeps the unfilled
        // buffer out of the comparison.
        if (!::GetClassNameW(window, name, 256) || _wcsicmp(name, search->className) != 0) {
            return TRUE;
        }
    }
    search->found = window;
    // FALSE ends the enumeration at the first match, so a later window cannot overwrite it.
    return FALSE;
}

}  // namespace

HWND FindTopLevelWindow(const wchar_t* className, DWORD processId, bool visibleOnly) {
    Search search{className, processId, visibleOnly};
    ::EnumWindows(Test, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForTopLevelWindow(const wchar_t* className, DWORD processId,
                           std::chrono::milliseconds timeout, bool visibleOnly) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            found = FindTopLevelWindow(className, processId, visibleOnly);
            return found != nullptr;
        },
        timeout);
    return found;
}

bool IsAbove(HWND a, HWND b) {
    for (HWND w = ::GetTopWindow(nullptr); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (w == a)
            return true;
        if (w == b)
            return false;
    }
    return false;
}

std::wstring WindowTitle(HWND window) {
    wchar_t text[512];
    int n = ::GetWindowTextW(window, text, 512);
    // An empty title and a failed call both give an empty string; longer titles are cut to 511
    // characters.
    return std::wstring(text, n > 0 ? static_cast<size_t>(n) : 0);
}

std::wstring WindowClass(HWND window) {
    wchar_t text[256];
    int n = ::GetClassNameW(window, text, 256);
    return std::wstring(text, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace tpt::test
