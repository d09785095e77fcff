#include "tool/annotations/SessionEndSaving.h"

namespace tpt {

void SessionEndSaving::WriteInkedPages() noexcept {
    try {
        keeper.ShowEnded();
    } catch (...) {
        // Without memory the ink stays unwritten; the session ends all the same.
    }
}

void SessionEndSaving::EndAsked(HWND window) noexcept {
    WriteInkedPages();
    if (reasonShown || writer.Idle())
        return;
    try {
        reasonShown = showReason ? showReason(window, kReason)
                                 : ::ShutdownBlockReasonCreate(window, kReason) != FALSE;
    } catch (...) {
        reasonShown = false;
    }
}

void SessionEndSaving::Check(HWND window) noexcept {
    if (reasonShown && writer.Idle())
        RemoveReason(window);
}

bool SessionEndSaving::Ending(HWND window) noexcept {
    WriteInkedPages();
    const bool ended = writer.Stop(kEndWaitMs);
    RemoveReason(window);
    return ended;
}

void SessionEndSaving::RemoveReason(HWND window) noexcept {
    if (!reasonShown)
        return;
    reasonShown = false;
    try {
        if (removeReason)
            removeReason(window);
        else
            ::ShutdownBlockReasonDestroy(window);
    } catch (...) {
        // A test's recorder without memory: the reason goes with the process.
    }
}

}  // namespace tpt
