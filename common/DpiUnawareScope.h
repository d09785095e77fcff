#pragma once
// The program is per-monitor DPI aware (its manifest says so): the overlays
// are laid out in the show monitor's own pixels. Windows with fixed 96-DPI
// layouts (the settings window, the page-number prompt) are made inside this
// scope instead, so that the system scales them on a scaled display as it
// would for a program that declares nothing. A window keeps the awareness of
// the moment it was made; the system switches the thread to it for every
// message of that window.

#include <windows.h>

namespace tpt {

using SetThreadDpiAwarenessContextFunction = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// SetThreadDpiAwarenessContext of user32 (Windows 10 1607 and later), looked
// up once per process; null on systems without it.
SetThreadDpiAwarenessContextFunction LoadedSetThreadDpiAwarenessContext() noexcept;

// Puts the calling thread into the DPI-unaware context for one scope and
// gives it back its previous context at the end. Without the function (older
// systems) it does nothing: everything then works as in a program without
// DPI awareness.
class DpiUnawareScope {
  public:
    explicit DpiUnawareScope(SetThreadDpiAwarenessContextFunction setContext =
                                 LoadedSetThreadDpiAwarenessContext()) noexcept;
    ~DpiUnawareScope();
    DpiUnawareScope(const DpiUnawareScope&) = delete;
    DpiUnawareScope& operator=(const DpiUnawareScope&) = delete;

    // Whether the thread's context was changed (and is given back at the end).
    bool Active() const noexcept { return previous_ != nullptr; }

  private:
    SetThreadDpiAwarenessContextFunction setContext_;
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

}  // namespace tpt
