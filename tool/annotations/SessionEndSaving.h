#pragma once
// The annotated pages when Windows ends the session (logoff, shutdown): the
// process may be ended as soon as the end is confirmed, and the program's own
// exit never runs. While pictures are still being written, Windows is told
// why the program holds the end up; the end itself is never refused.
// User-interface thread only.

#include <windows.h>

#include <functional>

#include "tool/annotations/AnnotationKeeper.h"
#include "tool/annotations/AnnotationWriter.h"

namespace tpt {

class SessionEndSaving {
  public:
    SessionEndSaving(AnnotationKeeper& keeper, AnnotationWriter& writer) noexcept
        : keeper(keeper), writer(writer) {}
    SessionEndSaving(const SessionEndSaving&) = delete;
    SessionEndSaving& operator=(const SessionEndSaving&) = delete;

    // Windows gives a program about 5 s once the end is confirmed.
    static constexpr DWORD kEndWaitMs = 4000;
    static constexpr const wchar_t* kReason = L"正在保存批注页面的图片…";

    // What shows and removes the reason for the wait: the system's own unless
    // set (a test's).
    std::function<bool(HWND window, const wchar_t* reason)> showReason;
    std::function<bool(HWND window)> removeReason;

    // Windows asks whether the session may end: the inked pages start being
    // written (a session that goes on writes its later ink into the same
    // folder), and the reason is shown while the writer has work.
    void EndAsked(HWND window) noexcept;
    // The periodic check: the reason goes once the writer's work is done.
    void Check(HWND window) noexcept;
    // The session ends: the inked pages are written and waited for, bounded.
    // False when the writer's thread is still running.
    bool Ending(HWND window) noexcept;

  private:
    void WriteInkedPages() noexcept;
    void RemoveReason(HWND window) noexcept;

    AnnotationKeeper& keeper;
    AnnotationWriter& writer;
    bool reasonShown = false;
};

}  // namespace tpt
