#pragma once
// The board beside the show: its pages over the show's monitor, turned with
// the page bars, while the show waits beneath on the slide it was left on.
// The tool and its panels stay as they were; the board's pages are the ink
// document's and stay for the rest of the show.

#include <windows.h>

#include "common/Settings.h"
#include "tool/board/BoardPages.h"
#include "tool/core/OverlaySet.h"
#include "tool/core/ShowSession.h"
#include "tool/ink/InkDocument.h"
#include "tool/overlay/PageBar.h"

namespace tpt {

// The hot key the control window gets while the board is up: Escape, which
// would otherwise end the show beneath.
constexpr int kBoardEscapeHotKeyId = 0x7B01;

// A hot key registered for a window, unregistered when it goes.
class HotKeyRegistration {
  public:
    HotKeyRegistration() = default;
    ~HotKeyRegistration() { Reset(); }
    HotKeyRegistration(const HotKeyRegistration&) = delete;
    HotKeyRegistration& operator=(const HotKeyRegistration&) = delete;

    // False when the system refused it (another program holds the key).
    bool Register(HWND window, int id, UINT modifiers, UINT key) noexcept;
    void Reset() noexcept;
    bool Registered() const noexcept { return window != nullptr; }

  private:
    HWND window = nullptr;
    int id = 0;
};

class BoardSession {
  public:
    BoardSession(OverlaySet& overlays, ShowSession& session, InkDocument& ink,
                 const Settings& settings) noexcept
        : overlays(overlays), session(session), ink(ink), settings(settings) {}
    BoardSession(const BoardSession&) = delete;
    BoardSession& operator=(const BoardSession&) = delete;

    // The window Escape is delivered to (as WM_HOTKEY kBoardEscapeHotKeyId)
    // while the board is up; none: Escape is not taken.
    void SetHotKeyWindow(HWND window) noexcept { hotKeyWindow = window; }

    bool Up() const noexcept { return up; }
    // The tool bar's board button: up, or back to the show.
    void Toggle();
    void Open();
    // Back to the show, on the page the show is on now.
    void Close();
    // The page bars while the board is up: ▶ on (a new page after the last),
    // ◀ back (the first stays), the label back to the show.
    void OnPageCommand(PageBarCommand command);
    // Escape while the board is up.
    void OnEscape() { Close(); }
    // The overlays went with the show: the board goes too, its pages stay.
    void ShowEnded() { Close(); }
    // A new show: no board pages.
    void ShowStarting() {
        Close();
        pages.Reset();
    }
    // The look in the settings may have changed, or kept pages were put back.
    void Refresh();

    const BoardPages& Pages() const noexcept { return pages; }

  private:
    void ShowPage();
    void CoverInkedPages();

    OverlaySet& overlays;
    ShowSession& session;
    InkDocument& ink;
    const Settings& settings;
    BoardPages pages;
    HotKeyRegistration escape;
    HWND hotKeyWindow = nullptr;
    bool up = false;
};

}  // namespace tpt
