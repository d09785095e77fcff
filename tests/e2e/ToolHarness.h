#pragma once
// Running the real TamberPptTool.exe from a test: its own APPDATA folder, the
// program's windows seen from outside, config.ini, input sent once the program
// has taken what came before, and the ordered end through the control window.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/FakeShow.h"
#include "support/PicturesFolder.h"
#include "support/Input.h"
#include "support/RunValue.h"
#include "support/TestPaths.h"
#include "support/TestProcess.h"
#include "tool/overlay/RestoreBar.h"
#include "tool/overlay/Toolbar.h"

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

    // Starts the tool with the given APPDATA folder, or with a fresh one of its
    // own (removed when the object goes) when appData is empty. Its
    // LOCALAPPDATA (the kept ink) is the folder's "Local".
    static std::unique_ptr<ToolRun> Start(const std::vector<std::wstring>& args,
                                          std::wstring appData = L"");
    TestProcess& Process() noexcept { return process_; }
    DWORD Id() const noexcept { return process_.Id(); }
    const std::wstring& AppData() const noexcept { return appData_; }
    // Where the tool keeps the presentations' ink.
    std::wstring KeptInkFolder() const { return appData_ + L"\\Local\\TamberPptTool\\ink"; }
    // The tool's log (UTF-8).
    std::wstring LogPath() const { return appData_ + L"\\TamberPptTool\\log.txt"; }
    // What the tool logged, printed to the test's output: a failed test's
    // record of what the program saw.
    void PrintLog() const;
    // The user's Pictures folder while the tool runs: one of the tests' own.
    const std::wstring& Pictures() const noexcept { return pictures_->Path(); }
    // Value of a key of config.ini; empty optional when absent.
    std::optional<std::wstring> Ini(const wchar_t* section, const wchar_t* key) const;

    HWND ControlWindow(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    HWND Canvas() const;  // visible or not
    // The three bars in placement order: left page bar, tool bar, right page bar
    // (visible bars only, sorted by x).
    std::vector<HWND> VisibleBars() const;
    bool CanvasVisible() const;
    // The canvas lets clicks through (pointer tool) or takes them (pen, eraser).
    bool CanvasClickThrough() const;
    bool WaitForOverlays(bool visible, std::chrono::milliseconds timeout) const;

    // True once the program has finished what it was doing: its user-interface
    // thread answers a sent message (it does so only between two messages it
    // handles) and holds no mouse capture (a capture still held is a release
    // not yet taken). A menu's own capture counts as idle: the menu waits for
    // input. Input queued for the program but not yet taken is not seen
    // here: wait for what that input does first.
    bool WaitForIdle(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // True once the program has read the X server's pointer events sent to
    // it so far (see support/Input.h), so that moves made of old ones are
    // queued before any input sent after this. Wine's message loop reads X
    // events only when the queue runs empty or after 200 messages taken
    // without a wait: 202 posted WM_NULLs are followed by a posted marker on
    // the hidden control window whose effect is read back to see them taken.
    bool WaitForPointerEventsRead(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // A left click at a screen point once the program is idle, the pointer
    // first resting on the point (as in Drag). What it does is the caller's to
    // wait for.
    void Click(POINT at);
    // A left-button drag through the points once the program is idle, the
    // pointer first resting on the first point; returns once the program has
    // taken the release (false when it did not in time). Keep strokes
    // straight: a busy program merges mouse moves, and reads X pointer events
    // late (support/Input.h); either only adds segments along the line.
    bool Drag(const std::vector<POINT>& points);
    // What the shell sends on a right click on the tray icon; the menu window
    // once its loop runs (the tool's thread is in menu mode and has the
    // foreground, so keys reach the menu) and it is drawn. Null otherwise.
    HWND OpenTrayMenu(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // WM_CLOSE to the control window, as the updater does; true when the
    // program ended with exit code 0.
    bool CloseByControlWindow(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  private:
    ToolRun() = default;
    TestProcess process_;
    std::optional<TempFolder> ownAppData_;
    std::wstring appData_;
    std::shared_ptr<TestPictures> pictures_;
    HWND control_ = nullptr;
};

// The shown bars, left to right, and their unit (a bar is one unit high).
struct OverlayBars {
    HWND left = nullptr;
    HWND toolbar = nullptr;
    HWND right = nullptr;
    int unit = 0;
};
// Starts the fake show and the tool over it (with an APPDATA of its own) and
// waits for the overlays; empty on success, else what went wrong.
std::wstring StartShowAndTool(const FakeShowOptions& options, std::unique_ptr<FakeShow>* show,
                              std::unique_ptr<ToolRun>* tool, OverlayBars* bars);

// Clicks the tool bar's button of the command, once the program is idle.
void PressToolbarButton(ToolRun& tool, const OverlayBars& bars, ToolbarCommand command);
// The pen chosen on the tool bar, the canvas taking the pointer.
void SelectPen(ToolRun& tool, const OverlayBars& bars);
// Clicks the button of the action on the restore bar that offers choices.
void PressRestoreAction(ToolRun& tool, HWND bar, int unit, const RestoreChoices& choices,
                        RestoreAction action);

// The thread of the window is idle (see ToolRun::WaitForIdle).
bool WaitForIdle(HWND window, std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Every top-level window of a class in a process.
std::vector<HWND> WindowsOf(DWORD processId, const wchar_t* className, bool visibleOnly);
RECT WindowRectOf(HWND hwnd);
bool IsTopMost(HWND hwnd);
// Screen centre of a rectangle given in the coordinates of a window's corner
// (a button of a bar's layout), or of the window itself when inner is null.
POINT CentreOf(HWND window, const RECT* inner = nullptr);

// A fresh scratch folder, not removed automatically (the update suite's own
// bookkeeping; the other suites use TempFolder).
std::wstring FreshAppData(const wchar_t* name);

// Fraction of the path's sample points (skipping the tapered ends) whose
// pixel on screen is within tolerance of color.
double CoveredFraction(const std::vector<POINT>& path, uint32_t color);

// Share of a window's screen pixels close to a colour (ColorDistance <= 40).
double ShareOfColour(HWND window, uint32_t color);
// The screen colour of a tool-bar button's fill beside its glyph (the theme
// colour while the button is lit).
uint32_t ToolbarButtonFill(HWND toolbar, ToolbarCommand command);

// A picture file's pixels, not premultiplied.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(POINT p) const { return argb[static_cast<size_t>(p.y) * width + p.x]; }
};
// Needs GDI+ started; none when the file does not read.
std::optional<Picture> ReadPicture(const std::wstring& path);
// Share of the path's points (tapered ends skipped) whose pixel in the picture
// is close to colour; origin is where the picture's corner lies in the path's
// coordinates (a monitor's corner for a picture of the slide on it).
double CoveredShare(const Picture& picture, const std::vector<POINT>& path, uint32_t color,
                    POINT origin = {0, 0});
// The names of a folder's files (or its folders) that match the pattern.
std::set<std::wstring> Entries(const std::wstring& folder, const wchar_t* pattern, bool folders);
// The one show's folder of pictures under the tool's Pictures folder once it holds
// at least that many PNG files; empty when none came before the timeout.
std::wstring WaitForShowPictures(const std::wstring& picturesFolder, size_t pictures,
                                 std::chrono::milliseconds timeout);

// Whether the tool's icon is in the notification area: modifying an icon
// succeeds only while it is there.
bool TrayIconPresent(HWND control);

}  // namespace tpt::test
