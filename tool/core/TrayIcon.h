#pragma once
// The program's icon in the notification area and its two-item menu.

#include <windows.h>
#include <shellapi.h>

#include <functional>

namespace tpt {

constexpr UINT IDM_EXIT = 1001;
constexpr UINT IDM_SETTINGS = 1002;

class TrayIcon {
  public:
    TrayIcon() = default;
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    std::function<void()> onExit;
    std::function<void()> onSettings;

    void Add(HWND owner, UINT callbackMessage, HICON icon);
    // The notification area started again (Explorer restarted) and lost
    // every icon: adds this one again. A notice that finds it still there
    // leaves it as it is.
    void Restore(HWND owner, UINT callbackMessage, HICON icon);
    void SetIcon(HICON icon);
    void Remove();
    void ShowMenu(int x, int y);
    // Runs the callable for a command id the menu returned (0 = dismissed).
    void RunCommand(UINT command);
    bool added() const noexcept { return added_; }

  private:
    NOTIFYICONDATAW BaseRecord() const noexcept;

    bool added_ = false;
    HWND owner_ = nullptr;
};

}  // namespace tpt
