#pragma once
// The program's icon in the notification area, its menu and its balloon.

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

namespace tpt {

constexpr UINT IDM_EXIT = 1001;
constexpr UINT IDM_SETTINGS = 1002;
constexpr UINT IDM_OPEN_ANNOTATIONS = 1003;

class TrayIcon {
  public:
    TrayIcon() = default;
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    std::function<void()> onExit;
    std::function<void()> onSettings;
    std::function<void()> onOpenAnnotations;

    void Add(HWND owner, UINT callbackMessage, HICON icon);
    // The notification area started again (Explorer restarted) and lost
    // every icon: adds this one again. A notice that finds it still there
    // leaves it as it is.
    void Restore(HWND owner, UINT callbackMessage, HICON icon);
    void SetIcon(HICON icon);
    void Remove();
    // A warning in a balloon at the icon (nothing when the icon is not there).
    void ShowBalloon(const std::wstring& text);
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
