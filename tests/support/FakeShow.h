#pragma once
// Runs the fake presentation program (tests/fixtures/fakeshow) for a test:
// starts it under one of its image names with the chosen options, waits for
// its window, reads its key and automation logs, and ends it cleanly (its
// registration included) when the object goes away.
//
//   FakeShowOptions o;            // powerpnt.exe, full primary monitor, 10 slides
//   o.progId = L"PowerPoint.Application";
//   auto show = FakeShow::Start(o, &error);   // null on failure, error says why
//   show->Window(); show->Slide(); show->Keys(); show->Reads();
//   show->HoldReads(true);        // automation stops answering ...
//   show->HoldReads(false);       // ... and goes on
//   show->End();                  // WM_CLOSE, waits, true when it exited with 0

#include "support/TestPaths.h"
#include "support/TestProcess.h"

#include "common/WinHandles.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tpt::test {

// Image names the build provides (under <build>\fakeshow\).
inline constexpr const wchar_t* kFakeShowImages[] = {L"powerpnt.exe",    L"wpp.exe",
                                                     L"wppview.exe",     L"wps.exe",
                                                     L"videoplayer.exe", L"upper\\POWERPNT.EXE"};
inline constexpr wchar_t kFakeShowClass[] = L"TptFakeShow";
inline constexpr wchar_t kFakeShowSecondClass[] = L"TptFakeShowSecond";
inline constexpr UINT kFakeShowRaise = WM_APP + 1;
inline constexpr UINT kFakeShowHideFor = WM_APP + 2;

struct FakeShowOptions {
    std::wstring image = L"powerpnt.exe";  // one of kFakeShowImages
    int monitor = 0;                       // --monitor
    std::optional<RECT> rect;              // --rect, instead of the monitor's
    RECT adjust{0, 0, 0, 0};               // --adjust, added to the edges
    bool captioned = false;                // editing window instead of a show
    bool topmost = false;
    bool hidden = false;
    int slides = 10;
    int start = 1;
    std::wstring progId;  // empty: no automation object
    bool noShow = false;
    bool noSlides = false;
    bool positionI2 = false;
    // A slow read: each CurrentShowPosition read takes this many ms longer
    // (logged "done" when it returns). The fake's one thread sleeps, so its
    // window does not answer meanwhile either.
    int blockMs = 0;
    // >= 0: that many ms after start a second full-screen, captionless window
    // of the same process (like PowerPoint's presenter view) opens over the
    // same rectangle, on top and in the foreground (SecondWindow()).
    int secondWindowAfterMs = -1;
    // The second window covers this monitor instead of the show's rectangle
    // (a presenter view on the laptop, the show on the projector); -1 the same.
    int secondMonitor = -1;
    // The show is raised above the second window once that is shown.
    bool secondBelow = false;
    std::wstring presentationName;  // Presentation.Name; empty: the fake's own
    // The application object is not in the running-object table.
    bool noRunningObjectTable = false;
    // A class object of the fake hands out the running application to
    // CoCreateInstance (a single-instance program).
    bool classObject = false;
    std::vector<std::wstring> extraArguments;
};

// One line of the key log.
struct FakeKey {
    std::string message;  // "WM_KEYDOWN", "WM_KEYUP", "WM_CHAR", ...
    unsigned vk = 0;
    uint32_t lParam = 0;
    bool foreground = false;  // the fake's window was the foreground window
    int slide = 0;            // before the key was handled
    int window = 1;           // 1 the show window, 2 the second window
};

// One line of the automation log.
struct FakeRead {
    uint64_t tick = 0;   // GetTickCount64 of the fake
    std::string member;  // "SlideShowWindows", ..., or "unknown-name"
    // "", "done" (a slow read returned), "held" / "released" (around a call
    // held by HoldReads), "failed", "rejected <why>", or the unknown name
    std::string note;
};

class FakeShow {
  public:
    ~FakeShow();
    FakeShow(const FakeShow&) = delete;
    FakeShow& operator=(const FakeShow&) = delete;

    // Starts the fake and waits (up to 20 s) for its window.
    static std::unique_ptr<FakeShow> Start(const FakeShowOptions& options,
                                           std::wstring* error = nullptr);
    static std::wstring ImagePath(const std::wstring& image);

    HWND Window() const noexcept { return window_; }
    // The second window once it is shown (secondWindowAfterMs); null before.
    HWND SecondWindow() const;
    HWND WaitForSecondWindow(std::chrono::milliseconds timeout) const;
    DWORD ProcessId() const noexcept { return process_.Id(); }
    TestProcess& Process() noexcept { return process_; }
    const std::wstring& KeyLogPath() const noexcept { return keyLog_; }
    const std::wstring& ReadLogPath() const noexcept { return readLog_; }

    std::vector<FakeKey> Keys() const;
    std::vector<FakeRead> Reads() const;
    // Reads of one member (e.g. "SlideShowWindows": one per poll).
    std::vector<FakeRead> Reads(const std::string& member) const;
    // Current slide from the window title; 0 once the window is gone.
    int Slide() const;

    // Every automation property read waits while held (the program stops answering,
    // its window too, as a busy presentation program does) and goes on when
    // let go. Calls already waiting log "held"; End() lets them go first.
    void HoldReads(bool hold);
    // A call is waiting in the hold now (more "held" than "released" lines).
    bool ReadHeld() const;

    bool WaitForKeys(size_t count, std::chrono::milliseconds timeout) const;
    // Asks the fake to raise its window (top of the Z-order, foreground) and
    // waits until it is above every other top-level window of the test's
    // interest (others), or the timeout passes.
    bool Raise(std::initializer_list<HWND> others,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Hides the show window for that long, then shows and raises it again.
    void HideWindowFor(std::chrono::milliseconds duration);
    bool WaitForExit(std::chrono::milliseconds timeout) { return process_.WaitForExit(timeout); }
    bool Running() const { return process_.Running(); }

    // Closes the window (WM_CLOSE) and waits for the end. When the fake does
    // not end in time it is terminated; when it did not end with 0 (killed,
    // crashed) its ProgID key is removed. True when it ended by itself with
    // exit code 0 (also when it had already, e.g. after Escape).
    bool End(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    FakeShow() = default;

    TestProcess process_;
    HWND window_ = nullptr;
    std::optional<TempFolder> folder_;
    UniqueHandle readGate_;
    std::wstring keyLog_;
    std::wstring readLog_;
    std::wstring progId_;
};

// Deletes HKLM\Software\Classes\<progId> (left behind by a killed fake).
void RemoveProgIdRegistration(const std::wstring& progId);
// Whether HKLM\Software\Classes\<progId>\CLSID exists.
bool ProgIdRegistered(const std::wstring& progId);

}  // namespace tpt::test
