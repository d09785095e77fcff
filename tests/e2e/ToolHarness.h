#pragma once
// Running the real TamberPptTool.exe from a test: a fresh APPDATA folder, the
// program's windows seen from outside, config.ini and the Run value, and the
// ordered end through the control window.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TestProcess.h"

namespace tpt::test {

inline constexpr wchar_t kControlClass[] = L"TamberPptToolCtrl";
inline constexpr wchar_t kCanvasClass[] = L"TamberPptToolCanvas";
inline constexpr wchar_t kBarClass[] = L"TamberPptToolBar";

std::wstring ToolExePath();

class ToolRun {
  public:
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    // Starts the tool with its own fresh APPDATA (or the given one).
    static std::unique_ptr<ToolRun> Start(const std::vector<std::wstring>& args,
                                          std::wstring appData = L"");
    TestProcess& Process() noexcept { return process_; }
    DWORD Id() const noexcept { return process_.Id(); }
    const std::wstring& AppData() const noexcept { return appData_; }
    std::wstring ConfigIni() const { return appData_ + L"\\TamberPptTool\\config.ini"; }
    // Value of a key of config.ini; empty optional when absent.
    std::optional<std::wstring> Ini(const wchar_t* section, const wchar_t* key) const;

    HWND ControlWindow(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    HWND Canvas() const;  // visible or not
    // The three bars in placement order: left page bar, tool bar, right page bar
    // (visible bars only, sorted by x).
    std::vector<HWND> VisibleBars() const;
    bool CanvasVisible() const;
    bool WaitForOverlays(bool visible, std::chrono::milliseconds timeout) const;
    // True once the program's user-interface thread answers messages again.
    bool WaitForIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // A left click at a screen point through SendInput, letting the program
    // take each step (move, press, release) before the next one.
    void Click(int x, int y);
    // Clicks until effect holds, up to three clicks, each given waitEach to
    // show its effect. Wine now and then loses the release of a synthesised
    // click on a layered window; a second click shows the behaviour all the
    // same, and the number of clicks used is printed.
    bool ClickUntil(POINT at, const std::function<bool()>& effect,
                    std::chrono::milliseconds waitEach = std::chrono::seconds(5));
    // WM_CLOSE to the control window, as the updater does; true when the
    // program ended with exit code 0.
    bool CloseByControlWindow(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  private:
    ToolRun() = default;
    TestProcess process_;
    std::wstring appData_;
    HWND control_ = nullptr;
};

// Every top-level window of a class in a process.
std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* className, bool visibleOnly);
RECT WindowRectOf(HWND hwnd);
bool IsTopMost(HWND hwnd);

// The per-user Run value "TamberPptTool"; empty optional when absent.
std::optional<std::wstring> RunValue();
void DeleteRunValue();

// A fresh scratch APPDATA folder.
std::wstring FreshAppData(const wchar_t* name);

// Fraction of the path's sample points (skipping the tapered ends) whose
// pixel on screen is within tolerance of color.
double CoveredFraction(const std::vector<POINT>& path, uint32_t color);

// The mouse moved to a screen point through SendInput.
void MoveMouseTo(int x, int y);
// Left click at a screen point through SendInput.
void ClickAt(int x, int y);
// Left-button drag through the points with SendInput, a pause between moves.
void DragThrough(const std::vector<POINT>& points);

}  // namespace tpt::test
