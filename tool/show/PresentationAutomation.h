#pragma once
// Reading the slide show from the presentation program's COM automation: the
// running applications (by ProgID, then whatever else in the running-object
// table offers slide-show windows), which of their slide-show windows is the
// show the overlays follow, and that show's position, slide count and
// presentation name.

#include "common/WinHandles.h"
#include "tool/show/BulkReads.h"
#include "tool/show/KnownIdsDispatch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tpt {

// The step of a read that failed first, and the system's reason.
enum class AutomationStep {
    None,         // nothing failed
    Application,  // no presentation program answered
    ShowWindow,   // the program offered no slide-show window
    Position,     // the show's position could not be read
    Count,        // the slide count could not be read
    Unanswered,   // a program did not answer within the read's deadline
};

struct AutomationFailure {
    AutomationStep step = AutomationStep::None;
    HRESULT result = S_OK;  // S_FALSE: the program answered that there is none
};

// What one read found; numbers are 0 when not available.
struct ShowReading {
    int position = 0;
    int count = 0;
    // The shown slide's ID (View.Slide.SlideID); 0 when the program gives none.
    int slideId = 0;
    // View.State (PowerPoint's PpSlideShowState: 1 running, 3 black, 4 white,
    // 5 the end screen); 0 when the program gives none.
    int viewState = 0;
    // The window the automation names as the show that was read (its HWND
    // member), null when it names none.
    HWND window = nullptr;
    std::wstring presentationName;
    std::wstring fullName;  // the presentation's file (FullName)
    // What the read found for its part of the bulk reads (see BulkReads); its
    // deck count also without one.
    BulkAnswer bulk;
    // The shown slide kept changing while it was read (a turn between the
    // reads of the position and of the slide, again and again): the position
    // and the slide's ID may not belong together.
    bool raced = false;
    // A move asked for was made through the automation.
    bool moved = false;
    AutomationFailure failure;
    // The application that was read and its key (see ReadRequest::calling),
    // to follow it by its events; empty when none was read.
    ComPtr<IDispatch> application;
    std::wstring program;
    // The slide-show window object that was read, to be read again (see KeptShow).
    ComPtr<IDispatch> showWindow;
};

// What a read does besides reading the position.
struct ReadRequest {
    // The part of the bulk reads this read adds (the deck, the show's range).
    BulkStep bulk;
    // The shown slide's ID as read last (0: none yet): a read that finds
    // another slide reads the position again after it, so that a turn between
    // the two is seen (unless the position took long to read).
    int lastSlideId = 0;
    int gotoSlide = 0;  // first move the show to this position (View.GotoSlide)
    // Told which program the read calls from now on (its key, see
    // AutomationMemory::Unanswered), so that a read that does not come back
    // can name the program that holds it.
    std::function<void(const std::wstring&)> calling;
};

// One slide-show window an application offered, for choosing among them.
struct OfferedShowWindow {
    size_t application = 0;  // order in which the application was found
    HWND window = nullptr;   // null when it does not say
    DWORD processId = 0;     // of that window, 0 when unknown
};

// Which offered window gives the page: the tracked window itself, else the
// first window of the tracked window's process; nothing when none matches
// (the caller then takes the first application's first window).
std::optional<size_t> MatchTrackedShow(const std::vector<OfferedShowWindow>& offered, HWND tracked,
                                       DWORD trackedProcessId) noexcept;

// A window handle from the 32-bit integer automation gives it as.
HWND WindowFromAutomation(int32_t value) noexcept;

// What reads remember from one to the next: the entries of the
// running-object table that are not presentation programs (they did not
// answer for slide-show windows), so that each costs one read at most; and
// when creating PowerPoint's class last found no show of the tracked window.
class AutomationMemory {
  public:
    // A creation that found no show of the tracked window is made once more
    // this much later (the show may have been too new to be listed), then no more.
    static constexpr uint64_t kCreationRetryMs = 10000;
    static constexpr int kMostCreationsInVain = 2;

    bool Skips(const std::wstring& entry) const { return skipped_.count(entry) != 0; }
    void Skip(std::wstring entry) { skipped_.insert(std::move(entry)); }

    // A program that did not answer within a read's deadline is not asked for
    // this long, so that the others are read meanwhile, or until the call it
    // did not answer comes back (a program busy for a moment); then it is
    // tried again.
    static constexpr uint64_t kUnansweredSkipMs = 30000;
    void Unanswered(const std::wstring& program, uint64_t now) { unanswered_[program] = now; }
    // The call it did not answer came back at last: it is asked again.
    void AnsweredAgain(const std::wstring& program) { unanswered_.erase(program); }
    bool SkipsUnanswered(const std::wstring& program, uint64_t now) const {
        const auto found = unanswered_.find(program);
        return found != unanswered_.end() && now - found->second < kUnansweredSkipMs;
    }

    // Creating the class reaches the running program, unless that program is
    // out of this one's reach (run as administrator, say): COM then starts a
    // new, hidden instance, which must not happen at every read.
    bool MayCreateFor(HWND tracked, uint64_t now) const noexcept {
        return tracked != vainCreationFor_ ||
               (vainCreations_ < kMostCreationsInVain && now - vainCreationAt_ >= kCreationRetryMs);
    }
    void CreatedInVain(HWND tracked, uint64_t now) noexcept {
        if (tracked != vainCreationFor_) {
            vainCreationFor_ = tracked;
            vainCreations_ = 0;
        }
        ++vainCreations_;
        vainCreationAt_ = now;
    }

  private:
    std::set<std::wstring> skipped_;
    std::map<std::wstring, uint64_t> unanswered_;
    HWND vainCreationFor_ = nullptr;
    int vainCreations_ = 0;
    uint64_t vainCreationAt_ = 0;
};

// Reads the show. With a tracked window, every running application is asked
// and the one showing that window (or another window of its process) is read;
// without one, or when none matches, the first application that answers.
// Needs an initialised COM apartment on the calling thread.
ShowReading ReadShow(HWND tracked, AutomationMemory* memory = nullptr,
                     uint64_t now = ::GetTickCount64(), const ReadRequest& request = {});

// The show read last, kept between reads: finding it again asks every ProgID
// and the running-object table and walks the program's show windows, some
// twenty cross-process calls, which an idle show would pay at every read.
// Its objects belong to the apartment that read them.
struct KeptShow {
    ComPtr<IDispatch> application;
    ComPtr<IDispatch> window;
    HWND handle = nullptr;  // the window the object named
    std::wstring program;
    // The window's view and presentation and the presentation's slides: the
    // same objects for the window's life, kept with their members' ids once
    // read (see WithKnownIds).
    ComPtr<IDispatch> view;
    ComPtr<IDispatch> presentation;
    ComPtr<IDispatch> slides;
    // The member ids of the deck's slides and of their transitions, which the
    // bulk reads ask of every slide.
    struct SlideMembers {
        std::shared_ptr<MemberIds> slide = std::make_shared<MemberIds>();
        std::shared_ptr<MemberIds> transition = std::make_shared<MemberIds>();
    } members;
    // What names the shown slide and the presentation, as read last: asked
    // again when the position or the count changed and at every fifth read
    // (a deck edited beside the show, a presentation saved under a new name).
    struct Identity {
        static constexpr int kReadsBetween = 4;
        bool known = false;
        int position = 0;
        int count = 0;
        int slideId = 0;
        std::wstring name;
        std::wstring fullName;
        int readsSince = 0;  // reads that took it as it was

        // Whether a read that found position and count asks for it again.
        bool Stale(int nowPosition, int nowCount) const noexcept {
            return !known || nowPosition != position || nowCount != count ||
                   readsSince >= kReadsBetween;
        }
    } identity;
};

// Reads the kept show while it is the tracked window and answers in full;
// otherwise (or when it fails) finds it afresh as ReadShow does and keeps what
// it found.
ShowReading ReadKeptShow(HWND tracked, KeptShow& kept, AutomationMemory* memory, uint64_t now,
                         const ReadRequest& request);

// (position, count) of the first application that answers.
std::pair<int, int> ReadSlidePosition();

// Property get of a member that yields an object; empty on any failure.
ComPtr<IDispatch> GetDispatchProperty(IDispatch* object, const wchar_t* name);
// Property get into value (initialised here, cleared by the caller).
bool GetDispatchValue(IDispatch* object, const wchar_t* name, VARIANT* value);

}  // namespace tpt
