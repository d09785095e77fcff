#pragma once
// Helpers of the settings-window tests: a private APPDATA, guards that put
// registry values back, a timer-driven script that acts on the open window
// from inside its own message loop, and pixel access.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Paint.h"
#include "tool/settings/SettingsDialogServices.h"

namespace tpt::test {

// Points APPDATA of this process at a fresh temporary folder for one scope.
class TempAppData {
  public:
    TempAppData();
    ~TempAppData();
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;
    const std::wstring& folder() const { return folder_; }
    std::wstring ConfigPath() const;
    bool ConfigExists() const;
    // The value of a key in config.ini; nullopt when absent.
    std::optional<std::wstring> Read(const wchar_t* section, const wchar_t* key) const;

  private:
    std::wstring folder_;
    std::optional<std::wstring> previous_;
};

// Remembers the Run value (present or not, and its data) under a root and
// puts it back at scope end.
class RunValueGuard {
  public:
    explicit RunValueGuard(HKEY root);
    ~RunValueGuard();
    RunValueGuard(const RunValueGuard&) = delete;
    RunValueGuard& operator=(const RunValueGuard&) = delete;

  private:
    HKEY root_;
    std::optional<std::wstring> data_;
};

std::optional<std::wstring> ReadRunValue(HKEY root);
bool SetRunValue(HKEY root, const std::wstring& data);
void DeleteRunValue(HKEY root);

// Replaces the settings window's dialogs for one scope and restores the real ones.
class ServicesOverride {
  public:
    ServicesOverride();
    ~ServicesOverride();
    ServicesOverride(const ServicesOverride&) = delete;
    ServicesOverride& operator=(const ServicesOverride&) = delete;
    SettingsDialogServices& services() { return CurrentSettingsDialogServices(); }

  private:
    SettingsDialogServices saved_;
};

// Steps run one per timer tick inside the window's loop (a thread timer
// fires only when no posted input is waiting, so each step sees the effect
// of the ones before it). A step returns true when done, false to be asked
// again on the next tick. The window is whichever settings window is open.
using ScriptStep = std::function<bool(HWND window)>;

struct ScriptOutcome {
    bool finished = false;  // every step ran
    bool timedOut = false;  // the deadline passed first; the window was then destroyed
};

// Runs `run` (which opens the window) with the script attached.
ScriptOutcome RunWithScript(const std::function<void()>& run, std::vector<ScriptStep> steps,
                            DWORD deadlineMs = 20000);

HWND FindSettingsWindow();

// Synthesised mouse input at a client point, delivered at once.
void MoveTo(HWND window, int x, int y);
void Click(HWND window, int x, int y);
void PressKey(HWND window, WPARAM key);

// The RGB of an ARGB value and a tolerance check per channel.
bool Near(uint32_t actual, uint32_t expected, int tolerance);
std::string Hex(uint32_t argb);

// Renders PaintSettings-like output: a 32-bit bitmap and pixel reads.
class Canvas32 {
  public:
    Canvas32(int width, int height);
    Gdiplus::Bitmap& bitmap() { return bitmap_; }
    uint32_t Pixel(int x, int y);
    // The pixel with the lowest and the highest luminance inside a rectangle.
    uint32_t Darkest(const RECT& rect);
    uint32_t Brightest(const RECT& rect);

  private:
    Gdiplus::Bitmap bitmap_;
};

// Copies what the screen shows of a window into a GDI+ bitmap.
std::unique_ptr<Gdiplus::Bitmap> CaptureWindow(HWND window);
// Saves as build/screenshots/<name>.png; true when written.
bool SavePng(Gdiplus::Bitmap& bitmap, const std::wstring& name);

}  // namespace tpt::test
