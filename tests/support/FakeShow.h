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
//   show->Kill();                 // TerminateProcess, then its registration removed
//
// A deck as PowerPoint's object model has it (SlideID per slide, FullName,
// PageSetup, View.State, View.GotoSlide), painted letterboxed with a colour
// per slide (letterbox, FakeSlideColor, FakeSlideRect), blanked black or white
// by B / W keys, with an end screen, a swap of show and presenter view
// (SwapWindows), and PowerPoint's application events through a connection
// point (Sinks, Events): see the fake's usage comment in
// tests/fixtures/fakeshow/FakeShowMain.cpp.

#include "support/TestPaths.h"
#include "support/TestProcess.h"

#include "common/WinHandles.h"
#include "fixtures/fakeshow/FakeShowShared.h"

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
// Swaps the rectangles of the show window and the second window (SwapWindows).
inline constexpr UINT kFakeShowSwap = WM_APP + 3;

// The slide at position i of the default deck has SlideID 255 + i.
inline constexpr int kFakeFirstSlideId = fake::kFirstSlideId;
// View.State as PowerPoint's PpSlideShowState; None: no show window (any more).
enum class FakeViewState : int {
    None = 0,
    Running = static_cast<int>(fake::ViewState::Running),
    Black = static_cast<int>(fake::ViewState::Black),
    White = static_cast<int>(fake::ViewState::White),
    Done = static_cast<int>(fake::ViewState::Done),
};
// PowerPoint's application events the fake sends (EApplication, dispatch-only).
inline constexpr const IID& kFakeEApplicationIid = fake::kEApplicationIid;
inline constexpr DISPID kFakeSlideShowBegin = fake::kSlideShowBegin;            // 2011
inline constexpr DISPID kFakeSlideShowNextSlide = fake::kSlideShowNextSlide;    // 2013
inline constexpr DISPID kFakeSlideShowEnd = fake::kSlideShowEnd;                // 2014
inline constexpr DISPID kFakeSlideShowOnNext = fake::kSlideShowOnNext;          // 2023
inline constexpr DISPID kFakeSlideShowOnPrevious = fake::kSlideShowOnPrevious;  // 2024

// The colour the fake paints the slide with this SlideID in (with letterbox):
// one of twelve plain colours, kSlideColors[(slideId - 256) mod 12] of
// FakeShowShared.h, so slide i of the default deck has the i-th (mod 12) and a
// slide keeps its colour when the deck is reordered.
constexpr COLORREF FakeSlideColor(int slideId) {
    return fake::SlideColor(slideId);
}
// Where the fake paints the slide in a window of that client area (with
// letterbox): the largest centred rectangle of slideWidth : slideHeight; the
// rest is black.
inline RECT FakeSlideRect(const RECT& client, double slideWidth = 960.0,
                          double slideHeight = 540.0) {
    return fake::SlideRect(client, slideWidth, slideHeight);
}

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
    // > 0: the show's first deck read moves its window off its monitor for this
    // many ms (a presenter-view rearrangement at the start); that read answers
    // 800 ms after the move. The read log says "away" and "back".
    int awayAtDeckReadMs = 0;
    // Slow item reads: each Slides.Item call takes this many ms longer.
    int itemDelayMs = 0;
    // The read of View.Slide of this number (1-based) first turns the show
    // to the next slide: a turn between a read's position and its slide.
    int raceSlideRead = 0;
    int raceSlideReads = 1;  // so do the reads after it, this many in all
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
    // --slide-ids: the SlideID of each slide in show order (positive, each
    // once); not empty, it is the deck and slides is ignored. Empty: slide i
    // has ID 255 + i.
    std::vector<int> slideIds;
    bool noSlideId = false;  // Slide objects have no SlideID member
    // Presentation.FullName; empty: "C:\Decks\" + the presentation's name.
    std::wstring fullName;
    bool noFullName = false;  // no FullName member
    // PageSetup.SlideWidth / SlideHeight in points (VT_R4), and the aspect
    // letterbox paints in.
    float slideWidth = 960.0f;
    float slideHeight = 540.0f;
    bool noPageSetup = false;  // no PageSetup member
    // The show window paints black with the slide in FakeSlideRect, in
    // FakeSlideColor of its SlideID, its position drawn small in the middle.
    // Off: every slide is RGB(20, 40, 90) over the whole window.
    bool letterbox = false;
    // Page Down on the last slide shows the end screen (FakeViewState::Done,
    // black with a line of text); Page Up goes back, Page Down ends the show.
    bool endScreen = false;
    bool noEvents = false;      // FindConnectionPoint fails (CONNECT_E_NOCONNECTION)
    bool silentEvents = false;  // Advise succeeds, no sink is ever called
    // --custom-show: the show is this named slide show of slideIds (in that
    // order) of a deck of `slides` slides; Slides.Count is the deck's.
    std::wstring customShow;
    // --range: the show runs the deck's slides rangeStart..rangeEnd (0: all).
    int rangeStart = 0;
    int rangeEnd = 0;
    // --hidden-slides: deck positions of hidden slides, which a show of the deck or a range skips.
    std::vector<int> hiddenSlides;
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
    uint64_t tick = 0;  // GetTickCount64 of the fake
    // "SlideShowWindows", ..., "unknown-name"; "Advise" / "Unadvise" (a sink
    // came or went), "event" (the sinks were called), "event-failed"
    std::string member;
    // "", "done" (a slow read returned), "held" / "released" (around a call
    // held by HoldReads), "failed", "rejected <why>", "slide=<n>" (GotoSlide
    // turned), the unknown name; "sinks=<n>" (Advise, Unadvise: how many
    // now), "<dispid>" (event), "<dispid> 0x<hresult>" (event-failed)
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
    bool WaitForSlide(int slide, std::chrono::milliseconds timeout) const;
    // View.State from the window title ("FakeShow 3/10 black": Black);
    // None once the window is gone.
    FakeViewState ShowState() const;
    bool WaitForShowState(FakeViewState state, std::chrono::milliseconds timeout) const;
    // Posts WM_KEYDOWN with this virtual key to the show window (VK_NEXT,
    // VK_PRIOR, 'B', 'W', VK_OEM_PERIOD, VK_OEM_COMMA, VK_ESCAPE, ...).
    void PostKey(WPARAM vk) const;

    // Asks the fake to swap the rectangles of the show window and the second
    // window and waits until each has the other's. False when there is no
    // second window or the swap did not happen in time.
    bool SwapWindows(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The fake's application object (its ProgID through the running-object
    // table, as the tool reaches it), waited for up to timeout: a new
    // prefix's first activations can stall. Null without a ProgID or in
    // time. The calling thread must have COM initialised; the object belongs
    // to its apartment.
    ComPtr<IDispatch> Application(
        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Turns the show by automation, View.GotoSlide(slide) with VT_I4, as the
    // presenter view's slide list does (no key reaches the show window).
    // Made on a thread of its own, so it works whatever the caller's
    // apartment; true when the call succeeded.
    bool GotoSlide(int slide) const;

    // Advised event sinks now, from the read log's Advise / Unadvise lines.
    size_t Sinks() const;
    // The most sinks that were advised at once so far.
    size_t MostSinks() const;
    bool WaitForSinks(size_t count, std::chrono::milliseconds timeout) const;
    // The DISPIDs of the events sent to the sinks, in order (one per event,
    // whatever the number of sinks).
    std::vector<DISPID> Events() const;
    // Waits until at least count events of that DISPID have been sent.
    bool WaitForEvents(DISPID event, size_t count, std::chrono::milliseconds timeout) const;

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
    // Ends it abruptly (TerminateProcess, as a crash or the task manager
    // does), waits for the end and removes its ProgID registration, which it
    // could not undo itself. Its running-object table entry is Wine's to drop.
    void Kill();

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
