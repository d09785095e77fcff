/*
 * Starts the resident program, connects its objects through callbacks and handles the messages
 * that reach the hidden control window. Callbacks that run on other threads hold only that
 * window's handle or the shared mailbox and post a message, so the App's own objects are changed
 * from WindowProc. Start makes the windows first, then wires the callbacks, then starts the
 * threads, the timer and the window-event hook. Detection hands the show window it found to the
 * session, whose start and end callbacks drive the board, the annotation pictures and the kept
 * ink. Shutdown goes the other way: the sources of events stop first, the ink is saved, and the
 * store and writer threads stop last.
 */
#include "tool/core/App.h"

#include <atomic>
#include <cwchar>

#include "common/Autostart.h"
#include "common/WindowThunk.h"
#include "tool/annotations/AnnotationFiles.h"
#include "tool/icon/TrayIconImage.h"
#include "tool/settings/SettingsWindow.h"
#include "tool/show/SlideShowDetection.h"
#include "tool/update/UpdateCheck.h"

namespace tpt {
namespace {

// Where the window-event hook posts to (one App per process); a posted
// message not yet taken is not posted again.
std::atomic<HWND> windowEventTarget{nullptr};
std::atomic<bool> windowEventPosted{false};

}  // namespace

void LoadSettingsForStart(Settings& settings) {
    LoadSettings(settings);
    ApplyFirstRunAutostart();
    // Comes after the load, because it passes on the value just read from the file, and before
    // Start makes any window that paints with it.
    SetThemeColor(settings.themeColor);
}

App::App(HINSTANCE instanceHandle) : instance(instanceHandle) {}

// Also covers a Start that failed and an exit without Shutdown. controlWindow is declared before
// nearly all other members, so it is destroyed after them, and a message sent while its window
// goes would otherwise reach an App whose members are gone.
App::~App() {
    // A still-running check must never be joined or destroyed joinable.
    if (updateThread.joinable())
        updateThread.detach();
    // Nothing of the App answers for the control window from here on.
    if (controlWindow)
        ::SetWindowLongPtrW(controlWindow.get(), GWLP_USERDATA, 0);
}

// On failure it returns before any thread, timer or hook exists, so the destructor alone can clean
// up.
bool App::Start(bool force) {
    LoadSettingsForStart(settings);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &WindowThunk<App>;
    wc.hInstance = instance;
    wc.lpszClassName = kControlWindowClass;
    ::RegisterClassExW(&wc);
    ::CreateWindowExW(WS_EX_TOOLWINDOW, kControlWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                      nullptr, instance, this);
    // The result of CreateWindowExW is not kept: the handle comes through AttachWindow while the
    // window is being made, so an empty controlWindow is the sign of failure.
    if (!controlWindow) {
        // Read before the message text is built, since a later call could replace the thread's
        // last error.
        const DWORD error = ::GetLastError();
        failure = L"窗口创建失败：控制窗口（错误 " + std::to_wstring(error) + L"）";
        return false;
    }
    std::wstring failedWindow;
    DWORD error = 0;
    if (!overlays.Create(instance, failedWindow, error)) {
        failure = L"窗口创建失败：" + failedWindow + L"（错误 " + std::to_wstring(error) + L"）";
        return false;
    }
    // Wired before the timer, the poller and the forced show below, so that their first event
    // already finds its handlers.
    WireEvents();
    board.SetHotKeyWindow(controlWindow.get());

    // Pictures of the annotated slides are made and written on a thread of their own.
    annotations.SetEnabled(settings.saveInk);
    annotations.SetBoardLook(BoardLookOf(settings));
    // Runs on the writer's thread, so it holds a copy of the handle rather than the App, and it is
    // set before Start so the thread never sees it half assigned.
    annotationWriter.onWriteFailed = [target = controlWindow.get()] {
        ::PostMessageW(target, WM_ANNOTATION_WRITE_FAILED, 0, 0);
    };
    annotationWriter.Start();

    // Kept ink is read and written on a thread of its own as well.
    keeping.SetEnabled(settings.keepInk);
    // InkKeeping copies this into each load it asks for, so it has to be in place before the first
    // presentation is named.
    keeping.onLoadedElsewhere = [target = controlWindow.get()] {
        ::PostMessageW(target, WM_KEPT_INK_LOADED, 0, 0);
    };
    // The error and the text are dropped here; OnSaveFailed takes the failure from the store once
    // the message arrives.
    keptStore.onSaveFailed = [target = controlWindow.get()](DWORD, const std::wstring&) {
        ::PostMessageW(target, WM_KEPT_INK_SAVE_FAILED, 0, 0);
    };
    keptStore.Start();

    // The App keeps the image for as long as the tray shows it, and hands it over again when the
    // taskbar restarts.
    trayIcon.reset(MakeTrayIcon(32));
    tray.Add(controlWindow.get(), WM_TRAY_CALLBACK, trayIcon.get());

    ::SetTimer(controlWindow.get(), kDetectTimerId, kDetectPeriodMs, nullptr);
    // A window that comes, goes, moves or takes the foreground runs the
    // detection at once; the tick is the safety net.
    windowEventTarget.store(controlWindow.get());
    // The range takes in all events between its two ends, such as create, destroy, show and hide;
    // OnWindowEvent sorts them by object, not by kind. Being out of context, the callback runs on
    // this thread through its message loop. Skipping the own process keeps the overlays' moves
    // from setting off detection. If the hook is refused, windowEvents stays empty and every tick
    // makes the whole pass.
    windowEvents.reset(::SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_OBJECT_LOCATIONCHANGE,
                                         nullptr, &App::OnWindowEvent, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));

    // A report waits in the mailbox; a posted message tells this thread to
    // take it. A poller thread left behind at shutdown keeps the mailbox alive.
    HWND target = controlWindow.get();
    // The report goes in before the message is posted, so the message cannot be handled ahead of
    // the report it announces.
    poller.onReport = [target, mailbox = reports](const PositionReport& report) {
        mailbox->Put(report);
        ::PostMessageW(target, WM_POSITION_REPORT, 0, 0);
    };
    poller.onShowChange = [target] { ::PostMessageW(target, WM_SHOW_EVENT, 0, 0); };
    poller.Start();

    // The thread gets only the window handle and no pointer to the App, so it can be detached at
    // exit while the check is still running.
    updateThread = std::thread([target] { RunUpdateCheck(target); });

    session.SetForced(force);
    if (force)
        session.ShowOverlays();
    return true;
}

// Called once from Start. The handlers hold this and sit in the App's own members, so they go when
// it goes.
void App::WireEvents() {
    overlays.toolbar.onCommand = [this](ToolbarCommand c) { OnToolbarCommand(c); };
    overlays.pageBarLeft.onCommand = [this](PageBarCommand c) { OnPageCommand(c); };
    overlays.pageBarRight.onCommand = [this](PageBarCommand c) { OnPageCommand(c); };
    overlays.penPanel.onKindChosen = [this](size_t i) { OnPenKindChosen(i); };
    overlays.penPanel.onWidthChosen = [this](size_t i) { OnPenWidthChosen(i); };
    overlays.penPanel.onColorChosen = [this](size_t i) { OnPenColorChosen(i); };
    overlays.eraserPanel.onCleared = [this] { OnEraserClear(); };
    // Drawing leaves the restore offer up: it goes with its ✕ or its time.
    overlays.canvas.onPointerDown = [this] { overlays.CanvasPressed(); };
    overlays.canvas.onInkRests = [this] { annotations.InkRests(session.Window()); };
    session.onShowStarting = [this](ShowStart start) {
        if (start != ShowStart::New) {
            keeping.ShowResumed(::GetTickCount64());  // back from a pause: the same offer
            return;
        }
        board.ShowStarting();
        // The last show's ink is written first.
        annotations.ShowStarting();
        // Has to come before ShowStarting, which clears the file name, the facts and the kept
        // pages this save needs. After an ordinary end this is a second call, and it writes
        // nothing if the ink and the place are as last saved.
        keeping.ShowEnded(Place(), ::GetTickCount64());
        keeping.ShowStarting();
    };
    session.onShowEnded = [this](ShowEnd why) {
        board.ShowEnded();
        annotations.ShowEnded();
        // A pause stops the restore offer's clock and leaves the offer standing; an end withdraws
        // it. Both save the ink.
        if (why == ShowEnd::Paused)
            keeping.ShowPaused(Place(), ::GetTickCount64());
        else
            keeping.ShowEnded(Place(), ::GetTickCount64());
    };
    session.onBeforePageTurn = [this](HWND show) { annotations.BeforePageTurn(show); };
    session.onShowOutranksTool = [this] {
        tray.ShowBalloon(
            L"放映程序以管理员身份运行，本工具无法为它翻页。请以管理员身份启动本工具，或不以管理员"
            L"身份放映。");
    };
    session.onPresentation = [this](const PresentationFacts& facts) {
        annotations.SetPresentationName(facts.name);
        keeping.OnPresentation(facts);
    };
    keeping.onOffer = [this](const RestoreChoices& choices) { overlays.ShowRestoreOffer(choices); };
    overlays.restoreBar.onAction = [this](RestoreAction action) { OnRestoreAction(action); };
    annotations.positionOf = [this](PageKey page) { return session.Slides().PositionOf(page); };
    overlays.onInkCarried = [this](const SlideMapping& from, const SlideMapping& to) {
        annotations.InkCarried(from, to);
    };
    tray.onExit = [] { ::PostQuitMessage(0); };
    tray.onSettings = [this] { OpenSettings(); };
    tray.onOpenAnnotations = [this] { OpenAnnotationsFolder(); };
    annotations.onFailureNotice = [this](const std::wstring& text) { tray.ShowBalloon(text); };
    keeping.onFailureNotice = [this](const std::wstring& text) { tray.ShowBalloon(text); };
}

void App::OnUpdateReady() {
    // The check may answer before the first detection tick has run.
    const bool showOnScreen = session.Window() != nullptr || FindSlideShowWindow().has_value();
    updaterGate.OnUpdateReady(showOnScreen);
}

// The order matters: the timer, hook and poller stop before the ink is saved, so no new event
// changes the show in between.
bool App::Shutdown() {
    if (controlWindow)
        ::KillTimer(controlWindow.get(), kDetectTimerId);
    windowEvents.reset();
    windowEventTarget.store(nullptr);
    poller.Stop();  // bounded: a show that stopped answering is left behind
    if (updateThread.joinable())
        updateThread.detach();
    // The ink of a show still running is kept before the program goes.
    annotations.ShowEnded();
    keeping.ShowEnded(Place(), ::GetTickCount64());
    // ShowEnded may have left its save waiting for the file to be read. WM_KEPT_INK_LOADED is not
    // waited for here, so the answer is awaited directly, for up to 3000 ms, and the store is
    // stopped only after the save has been passed to it.
    keeping.FinishWaitingSave(kKeptInkExitWaitMs, ::GetTickCount64());
    keptStore.Stop(kKeptInkExitWaitMs);
    const bool writerEnded = annotationWriter.Stop();
    tray.Remove();
    trayIcon.reset();
    return writerEnded;
}

LRESULT App::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // The number is registered at run time, so it cannot be a case label. It is 0 when
    // registration failed, and 0 is also WM_NULL; the second test keeps such a message from
    // restoring the icon.
    if (message == taskbarCreatedMessage && message != 0) {
        tray.Restore(hwnd, WM_TRAY_CALLBACK, trayIcon.get());
        return 0;
    }
    switch (message) {
        case WM_TIMER:
            if (wParam == kDetectTimerId) {
                // Detection runs first so that the checks below see the show as it is now,
                // including one that has just gone.
                OnDetectionTick();
                annotations.Check(session.ShowingWindow());
                if (session.Window())
                    keeping.Tick(Place(), ::GetTickCount64());
                sessionEnd.Check(hwnd);
                if (!session.Window())
                    updaterGate.OnShowGone();
                return 0;
            }
            if (wParam == kPanelCloseTimerId) {
                ::KillTimer(hwnd, kPanelCloseTimerId);
                // SetTimer repeats until it is killed, so the line above makes this close happen
                // once.
                overlays.ClosePanels();
                return 0;
            }
            break;
        case WM_TRAY_CALLBACK:
            if (lParam == WM_RBUTTONUP || lParam == WM_CONTEXTMENU) {
                POINT pt{};
                ::GetCursorPos(&pt);
                // The tray message as used here brings no coordinates, so the menu opens at the
                // cursor.
                tray.ShowMenu(pt.x, pt.y);
            }
            return 0;
        case WM_OPEN_SETTINGS:
            OpenSettings();
            return 0;
        case WM_KEYMODE_CHANGED:
            ReloadKeyMode();
            return 0;
        case WM_UPDATE_READY:
            // Without a pending update the message does nothing, whoever posted it.
            if (!PendingUpdateText().empty())
                OnUpdateReady();
            return 0;
        case WM_KEPT_INK_LOADED:
            keeping.TakeLoaded(Place(), ::GetTickCount64());
            return 0;
        case WM_KEPT_INK_SAVE_FAILED:
            keeping.OnSaveFailed();
            return 0;
        case WM_ANNOTATION_WRITE_FAILED:
            annotations.OnWriteFailed();
            return 0;
        case WM_HOTKEY:
            if (wParam == kBoardEscapeHotKeyId)
                board.OnEscape();
            return 0;
        case WM_WINDOWS_CHANGED:
            // Cleared before Detect, so that a window event arriving during the pass posts a new
            // message instead of being lost.
            windowEventPosted.store(false);
            windowsChanged = false;
            Detect();
            return 0;
        case WM_SHOW_EVENT:
            Detect();
            return 0;
        case WM_POSITION_REPORT:
            // Several messages may be queued for fewer reports; one that finds the mailbox empty
            // does nothing.
            if (auto report = reports->Take())
                session.OnPositionReport(*report);
            return 0;
        case WM_QUERYENDSESSION:
            sessionEnd.EndAsked(hwnd);
            return TRUE;
        case WM_ENDSESSION:
            // The process may be ended as soon as this returns.
            if (wParam) {
                // wParam is zero when the session's end was called off, and then nothing is
                // stopped. Otherwise the kept ink goes through the same three steps as in
                // Shutdown, which may not get to run.
                sessionEnd.Ending(hwnd);
                keeping.ShowEnded(Place(), ::GetTickCount64());
                keeping.FinishWaitingSave(kKeptInkExitWaitMs, ::GetTickCount64());
                keptStore.Stop(kKeptInkExitWaitMs);
            }
            return 0;
        case WM_DISPLAYCHANGE:
            session.OnDisplayChange();
            break;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void App::Detect() {
    quietTicks = 0;
    session.OnDetected(FindSlideShowWindow());
    // Stays empty without a show or when the rectangle cannot be read. A show window with a real
    // size then differs from it on the next tick, which leads to another pass.
    followedRect = RECT{0, 0, 0, 0};
    if (HWND followed = session.Window())
        ::GetWindowRect(followed, &followedRect);
}

// Tests run left to right, so quietTicks counts only the ticks on which nothing else called for a
// pass. Detect sets it to 0, and the tenth quiet tick reaches kQuietTicksPerPass: at 300 ms a
// tick, a whole pass comes about every 3 seconds even without events.
void App::OnDetectionTick() {
    HWND followed = session.Window();
    // Without a show followed, or without the events, every tick looks.
    if (!followed || !windowEvents || windowsChanged || ++quietTicks >= kQuietTicksPerPass) {
        windowsChanged = false;
        Detect();
        return;
    }
    // Nothing came: only whether the show window is still where it was.
    RECT now{};
    // A window closed, hidden, moved or resized since the last pass calls for a new one.
    if (!::IsWindow(followed) || !::IsWindowVisible(followed) || !::GetWindowRect(followed, &now) ||
        !::EqualRect(&now, &followedRect))
        Detect();
}

void CALLBACK App::OnWindowEvent(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD,
                                 DWORD) {
    // Top-level windows only: not the caret, the cursor or a window's parts.
    if (object != OBJID_WINDOW || child != CHILDID_SELF || !window ||
        ::GetAncestor(window, GA_ROOT) != window)
        return;
    HWND target = windowEventTarget.load();
    // exchange tests and sets the mark in one step, and only when there is a target, so the mark
    // is never left set with no window to clear it. A failed post takes the mark back; otherwise
    // no later event would be posted.
    if (target && !windowEventPosted.exchange(true) &&
        !::PostMessageW(target, WM_WINDOWS_CHANGED, 0, 0))
        windowEventPosted.store(false);
}

// Pressing the button of the tool already in hand opens or closes its panel; pressing another
// switches the tool. The pointer has no panel, so pressing it twice changes nothing.
void App::OnToolbarCommand(ToolbarCommand command) {
    const InkMode tool = overlays.Tool();
    switch (command) {
        case ToolbarCommand::Pointer:
            if (tool != InkMode::None)
                overlays.SetTool(InkMode::None);
            break;
        case ToolbarCommand::Pen:
            if (tool == InkMode::Pen)
                overlays.TogglePanel(PanelKind::Pen);
            else
                overlays.SetTool(InkMode::Pen);
            break;
        case ToolbarCommand::Eraser:
            if (tool == InkMode::Eraser)
                overlays.TogglePanel(PanelKind::Eraser);
            else
                overlays.SetTool(InkMode::Eraser);
            break;
        case ToolbarCommand::Board:
            board.Toggle();
            break;
        case ToolbarCommand::EndShow:
            session.EndShow();
            break;
    }
}

void App::OnPageCommand(PageBarCommand command) {
    if (board.Up())
        board.OnPageCommand(command);
    else
        session.OnPageCommand(command);
}

void App::OnPenKindChosen(size_t index) {
    if (index >= PenKinds.size())
        return;
    // The index itself is the stored kind, so the order of PenKinds is part of what the settings
    // file means.
    settings.penKind = static_cast<int32_t>(index);
    SaveSettings(settings, SettingsKeys::PenKind);
    overlays.penPanel.SyncSelection(settings);
}

void App::OnPenWidthChosen(size_t index) {
    if (index >= PenWidths.size())
        return;
    // Stores the ratio rather than the index, so PenWidths can be reordered without changing a
    // saved width.
    settings.penRatio = PenWidths[index].ratio;
    SaveSettings(settings, SettingsKeys::PenRatio);
    overlays.penPanel.SyncSelection(settings);
}

void App::OnPenColorChosen(size_t index) {
    if (index >= PenPalette.size())
        return;
    settings.penColor = PenPalette[index].color;
    SaveSettings(settings, SettingsKeys::PenColor);
    overlays.penPanel.SyncSelection(settings);
}

void App::OnEraserClear() {
    // The panel stays for another 420 ms. A second clear within that time sets the same timer id
    // again and so restarts the delay.
    overlays.canvas.ClearPage();
    ::SetTimer(controlWindow.get(), kPanelCloseTimerId, kPanelCloseDelayMs, nullptr);
}

// The slide ID is 0 when the page is not known by one. Position 3 on the slide with ID 261 gives
// {3, 261}; the same position without an ID gives {3, 0}.
ShowPlace App::Place() const {
    const int position = session.Pages().DisplayedPage();
    const PageKey key = session.Slides().KeyFor(position);
    return ShowPlace{position, key.kind == PageKind::Slide ? key.value : 0};
}

void App::OnRestoreAction(RestoreAction action) {
    switch (action) {
        case RestoreAction::Restore:
            // The strokes went into the ink document without passing through the canvas, so the
            // picture keeper, the canvas and the board each have to be told. An empty result means
            // no page took ink, and nothing needs redrawing.
            if (const std::vector<PageKey> restored = keeping.Restore(); !restored.empty()) {
                annotations.PagesRestored(restored);
                overlays.canvas.InkChanged();
                board.Refresh();  // the board's kept pages count on its bars
            }
            break;
        case RestoreAction::GoBack:
            // Taking the position also removes it from the offer, so the same jump is not offered
            // twice.
            session.GoToPosition(keeping.TakeGoBack());
            break;
        case RestoreAction::Close:
            keeping.CloseOffer();
            break;
    }
}

void App::OpenAnnotationsFolder() {
    std::wstring folder;
    if (const DWORD error = AnnotationsFolder(folder)) {
        tray.ShowBalloon(L"找不到“图片”文件夹（错误码 " + std::to_wstring(error) + L"）。");
        return;
    }
    ::ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Reads the whole file into a separate object and takes over one value, so the other settings held
// in memory are not replaced.
void App::ReloadKeyMode() {
    Settings fromFile;
    LoadSettings(fromFile);
    settings.keyMode = fromFile.keyMode;
}

void App::OpenSettings() {
    // A second modal loop inside the first would nest without bound, and its cancel
    // would put back a colour the other had saved.
    if (settingsOpen) {
        BringSettingsWindowToFront();
        return;
    }
    settingsOpen = true;
    // Runs its own message loop, so WindowProc goes on being called meanwhile and a second request
    // can arrive here before this returns.
    SettingsResult result = RunSettingsWindow(nullptr, settings);
    settingsOpen = false;
    // The window works on the App's own settings object, so the overlays and the board are
    // refreshed whatever the result; only a change of theme needs the icon and the pen panel
    // redone.
    overlays.Refresh(session.Target());
    board.Refresh();
    annotations.SetBoardLook(BoardLookOf(settings));
    if (result.themeChanged) {
        UniqueIcon icon(MakeTrayIcon(32));
        tray.SetIcon(icon.get());
        trayIcon = std::move(icon);  // the old image goes only after the swap
        overlays.penPanel.SyncSelection(settings);
        overlays.canvas.Redraw();
    }
}

}  // namespace tpt
