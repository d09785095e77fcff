#pragma once
// The resident main program. It holds the settings and takes every input
// from outside, through its hidden control window: the detection timer, the
// poller's reports, the tray icon, a second instance, the update check and
// the updater's request to close. Each input goes to the one object that owns
// what it changes: the overlays, or the show they follow.

#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "common/ProgramNames.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "tool/annotations/AnnotationKeeper.h"
#include "tool/annotations/AnnotationWriter.h"
#include "tool/annotations/SessionEndSaving.h"
#include "tool/core/BoardSession.h"
#include "tool/core/InkKeeping.h"
#include "tool/core/OverlaySet.h"
#include "tool/core/ReportMailbox.h"
#include "tool/core/ShowSession.h"
#include "tool/core/TrayIcon.h"
#include "tool/inkstore/KeptInkStore.h"
#include "tool/show/PresentationPoller.h"
#include "tool/update/UpdateCheck.h"

namespace tpt {

constexpr UINT_PTR kDetectTimerId = 10;
constexpr UINT kDetectPeriodMs = 300;
constexpr UINT_PTR kPanelCloseTimerId = 99;
constexpr UINT kPanelCloseDelayMs = 420;
// From the annotation writer's thread: a picture could not be written.
constexpr UINT WM_ANNOTATION_WRITE_FAILED = WM_APP + 0x1A;
// From the kept ink's store thread: a presentation's kept ink has been read.
constexpr UINT WM_KEPT_INK_LOADED = WM_APP + 0x1B;
// From the kept ink's store thread: a save failed.
constexpr UINT WM_KEPT_INK_SAVE_FAILED = WM_APP + 0x1C;
// From the poller thread: the followed program says a show began or ended.
constexpr UINT WM_SHOW_EVENT = WM_APP + 0x1E;
// From the window-event hook: a window came, went, moved or took the foreground.
constexpr UINT WM_WINDOWS_CHANGED = WM_APP + 0x1F;
// Ticks without a window event between two whole detection passes while a
// show is followed (the events are the fast way, the pass the safety net).
constexpr int kQuietTicksPerPass = 10;
// How long the exit waits for the kept ink to be written.
constexpr DWORD kKeptInkExitWaitMs = 3000;

// Loads the settings for a resident start or --keymode. The first start
// switches autostart on and records that it did; the theme colour the
// painters read becomes the one the file holds.
void LoadSettingsForStart(Settings& settings);

class App {
  public:
    explicit App(HINSTANCE instance);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // False when a window could not be made; FailureText() then says which.
    bool Start(bool force);
    const std::wstring& FailureText() const noexcept { return failure; }
    // The first steps of the ordered shutdown: timer, poller, update thread,
    // tray icon and its image. Destroying the App does the rest. False when
    // the picture writer's thread is still running (it may be inside GDI+).
    bool Shutdown();

    // The thunk's contract.
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void AttachWindow(HWND hwnd) noexcept { controlWindow.reset(hwnd); }
    void DetachWindow() noexcept { (void)controlWindow.release(); }

    // What the tests look at and drive in-process.
    Settings& CurrentSettings() noexcept { return settings; }
    OverlaySet& Overlays() noexcept { return overlays; }
    InkDocument& Ink() noexcept { return ink; }
    ShowSession& Session() noexcept { return session; }
    BoardSession& Board() noexcept { return board; }
    ReportMailbox& Reports() noexcept { return *reports; }
    AnnotationKeeper& Annotations() noexcept { return annotations; }
    AnnotationWriter& PictureWriter() noexcept { return annotationWriter; }
    InkKeeping& Keeping() noexcept { return keeping; }
    void OnToolbarCommand(ToolbarCommand command);
    void OnPenKindChosen(size_t index);
    void OnPenWidthChosen(size_t index);
    void OnPenColorChosen(size_t index);
    // A newer version was found: the updater starts now, or once the show is
    // over when one is on screen (also before the first tick has taken it up).
    void OnUpdateReady();

  private:
    void WireEvents();
    void OnEraserClear();
    void OnRestoreAction(RestoreAction action);
    // The page bars turn the board's pages while it is up, else the show's.
    void OnPageCommand(PageBarCommand command);
    // Where the show is now, as the kept ink records it.
    ShowPlace Place() const;
    // One settings window at a time: a request while it is open brings it to the front.
    void OpenSettings();
    void OpenAnnotationsFolder();
    // Takes the key mode config.ini holds now.
    void ReloadKeyMode();
    // The detection tick: the whole pass when a window event came (or now and
    // then), else only whether the followed show window is still in place.
    void OnDetectionTick();
    void Detect();
    static void CALLBACK OnWindowEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                       LONG child, DWORD thread, DWORD time);

    // Fields in the order of destruction the shutdown relies on (reverse).
    HINSTANCE instance;
    UniqueWindow controlWindow;
    Settings settings;
    InkDocument ink;
    OverlaySet overlays{settings, ink};
    std::shared_ptr<ReportMailbox> reports = std::make_shared<ReportMailbox>();
    PresentationPoller poller;
    ShowSession session{overlays, poller, settings};
    BoardSession board{overlays, session, ink, settings};
    AnnotationWriter annotationWriter;
    AnnotationKeeper annotations{ink, overlays.canvas, annotationWriter};
    SessionEndSaving sessionEnd{annotations, annotationWriter};
    KeptInkStore keptStore;
    InkKeeping keeping{ink, keptStore};
    TrayIcon tray;
    UniqueIcon trayIcon;
    std::thread updateThread;
    UpdaterLaunchGate updaterGate;  // no updater window over a running show
    std::wstring failure;
    bool settingsOpen = false;
    UniqueWinEventHook windowEvents;
    bool windowsChanged = true;
    int quietTicks = 0;
    RECT followedRect{0, 0, 0, 0};
    // Broadcast by the shell when the notification area starts again.
    const UINT taskbarCreatedMessage = ::RegisterWindowMessageW(L"TaskbarCreated");
};

}  // namespace tpt
