/*
 * Starts the fake slide show as a child process and lets a test steer and observe it. Options
 * become its command line; after that, control goes through posted window messages, a named event
 * that gates its reads, and COM calls on its registered object. What comes back is read from the
 * window title and from two log files, which are parsed afresh at each query, so the waiting
 * methods simply poll those queries. Start gives back a show whose window was found, and End or
 * Kill opens the gate before stopping the process and clears a registration the process may have
 * left behind.
 */
#include "support/FakeShow.h"

#include "support/TestPaths.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tpt::test {
namespace {

std::wstring RectText(const RECT& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
           std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
}

// A property get (no argument) or a method call (one VT_I4 argument) on a
// fake's object; the object it gives when it gives one. With ok, a call that
// gives nothing counts as well.
ComPtr<IDispatch> DispatchCall(IDispatch* object, const wchar_t* name,
                               std::optional<LONG> argument = std::nullopt, bool* ok = nullptr) {
    // Failures give an empty pointer, and a null object is accepted, so calls can be chained
    // without checking each link: when one step fails, the later ones fall through to empty as
    // well.
    ComPtr<IDispatch> found;
    if (ok)
        *ok = false;
    if (!object)
        return found;
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    if (FAILED(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id)))
        return found;
    VARIANTARG arg;
    ::VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = argument.value_or(0);
    DISPPARAMS parameters{argument ? &arg : nullptr, nullptr, argument ? 1u : 0u, 0};
    // A call with an argument is offered as both method and property get, since an indexed member
    // such as Item may be implemented as either.
    const WORD flags = argument ? DISPATCH_METHOD | DISPATCH_PROPERTYGET : DISPATCH_PROPERTYGET;
    ScopedVariant result;
    if (FAILED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result.get(),
                              nullptr, nullptr))) {
        return found;
    }
    if (ok)
        *ok = true;
    // A call that succeeds with no object, as a plain method does, still returns empty; ok is what
    // tells it from a failure.
    if (result.value().vt == VT_DISPATCH && result.value().pdispVal)
        found = ComPtr<IDispatch>::Copy(result.value().pdispVal);
    return found;
}

// The first six switches are passed every time. The others are added when an option differs from
// its default, so the child's own defaults have to agree with those of FakeShowOptions.
std::vector<std::wstring> Arguments(const FakeShowOptions& o, const std::wstring& keyLog,
                                    const std::wstring& readLog, const std::wstring& readGate) {
    std::vector<std::wstring> a = {L"--monitor",   std::to_wstring(o.monitor),
                                   L"--slides",    std::to_wstring(o.slides),
                                   L"--start",     std::to_wstring(o.start),
                                   L"--key-log",   keyLog,
                                   L"--read-log",  readLog,
                                   L"--read-gate", readGate};
    if (o.rect)
        a.insert(a.end(), {L"--rect", RectText(*o.rect)});
    if (o.adjust.left || o.adjust.top || o.adjust.right || o.adjust.bottom) {
        a.insert(a.end(), {L"--adjust", RectText(o.adjust)});
    }
    if (o.captioned)
        a.push_back(L"--captioned");
    if (o.topmost)
        a.push_back(L"--topmost");
    if (o.hidden)
        a.push_back(L"--hidden");
    if (!o.progId.empty())
        a.insert(a.end(), {L"--progid", o.progId});
    if (o.noShow)
        a.push_back(L"--no-show");
    if (o.noSlides)
        a.push_back(L"--no-slides");
    if (o.positionI2)
        a.push_back(L"--position-i2");
    if (o.blockMs > 0)
        a.insert(a.end(), {L"--block-ms", std::to_wstring(o.blockMs)});
    if (o.awayAtDeckReadMs > 0)
        a.insert(a.end(), {L"--away-at-deck-read", std::to_wstring(o.awayAtDeckReadMs)});
    if (o.itemDelayMs > 0)
        a.insert(a.end(), {L"--item-delay-ms", std::to_wstring(o.itemDelayMs)});
    if (o.raceSlideRead > 0)
        a.insert(a.end(), {L"--race-slide-read", std::to_wstring(o.raceSlideRead)});
    // A value of 1 is not passed on; the switch is there for more than one read.
    if (o.raceSlideReads > 1)
        a.insert(a.end(), {L"--race-slide-reads", std::to_wstring(o.raceSlideReads)});
    // Here 0 is a real value, a second window without delay, so a negative number is what stands
    // for none. The monitor index below works the same way.
    if (o.secondWindowAfterMs >= 0)
        a.insert(a.end(), {L"--second-window-ms", std::to_wstring(o.secondWindowAfterMs)});
    if (o.secondMonitor >= 0)
        a.insert(a.end(), {L"--second-monitor", std::to_wstring(o.secondMonitor)});
    if (o.secondBelow)
        a.push_back(L"--second-below");
    if (!o.presentationName.empty())
        a.insert(a.end(), {L"--name", o.presentationName});
    if (o.noRunningObjectTable)
        a.push_back(L"--no-rot");
    if (o.classObject)
        a.push_back(L"--class-object");
    // Joined with commas and no spaces: {7, 9} becomes "7,9". An empty list adds no switch at all.
    if (!o.slideIds.empty()) {
        std::wstring ids;
        for (int id : o.slideIds)
            ids += (ids.empty() ? L"" : L",") + std::to_wstring(id);
        a.insert(a.end(), {L"--slide-ids", ids});
    }
    if (o.noSlideId)
        a.push_back(L"--no-slide-id");
    if (!o.fullName.empty())
        a.insert(a.end(), {L"--full-name", o.fullName});
    if (o.noFullName)
        a.push_back(L"--no-full-name");
    // 960 by 540 is the size that needs no switch. With %g whole numbers carry no decimals, so 720
    // by 540 is sent as "720,540".
    if (o.slideWidth != 960.0f || o.slideHeight != 540.0f) {
        wchar_t size[64];
        swprintf(size, 64, L"%g,%g", static_cast<double>(o.slideWidth),
                 static_cast<double>(o.slideHeight));
        a.insert(a.end(), {L"--slide-size", size});
    }
    if (o.noPageSetup)
        a.push_back(L"--no-page-setup");
    if (o.letterbox)
        a.push_back(L"--letterbox");
    if (o.endScreen)
        a.push_back(L"--end-screen");
    if (o.noEvents)
        a.push_back(L"--no-events");
    if (o.silentEvents)
        a.push_back(L"--silent-events");
    if (!o.customShow.empty())
        a.insert(a.end(), {L"--custom-show", o.customShow});
    // A start of 0 means no range. The end is passed on unchecked, so a test can ask for a range
    // that is backwards or runs past the deck.
    if (o.rangeStart > 0)
        a.insert(a.end(),
                 {L"--range", std::to_wstring(o.rangeStart) + L"," + std::to_wstring(o.rangeEnd)});
    if (!o.hiddenSlides.empty()) {
        std::wstring positions;
        for (int p : o.hiddenSlides)
            positions += (positions.empty() ? L"" : L",") + std::to_wstring(p);
        a.insert(a.end(), {L"--hidden-slides", positions});
    }
    a.insert(a.end(), o.extraArguments.begin(), o.extraArguments.end());
    return a;
}

}  // namespace

void RemoveProgIdRegistration(const std::wstring& progId) {
    // An empty name picks out no subkey, so the delete would be aimed at the Classes key itself.
    if (progId.empty())
        return;
    UniqueRegKey classes;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_ALL_ACCESS,
                        classes.put()) == ERROR_SUCCESS) {
        ::RegDeleteTreeW(classes.get(), progId.c_str());
    }
}

bool ProgIdRegistered(const std::wstring& progId) {
    UniqueRegKey key;
    // Looks for the CLSID subkey, not just the ProgID's own key, because that is what maps the
    // name to a class.
    std::wstring path = L"Software\\Classes\\" + progId + L"\\CLSID";
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) ==
           ERROR_SUCCESS;
}

std::wstring FakeShow::ImagePath(const std::wstring& image) {
    return BuildPath(L"fakeshow\\" + image);
}

// Returns null on failure and fills error when it is given. The folder, logs and gate have to
// exist before the launch, because their names go on the child's command line.
std::unique_ptr<FakeShow> FakeShow::Start(const FakeShowOptions& options, std::wstring* error) {
    std::unique_ptr<FakeShow> show(new FakeShow());
    show->folder_.emplace(L"tpt-fakeshow");
    if (show->folder_->Path().empty()) {
        if (error)
            *error = L"no scratch folder";
        return nullptr;
    }
    show->keyLog_ = show->folder_->Child(L"keys.log");
    show->readLog_ = show->folder_->Child(L"reads.log");
    show->progId_ = options.progId;
    // The read gate: a manual-reset event, set (open) until HoldReads.
    static std::atomic<unsigned> gates{0};
    // The process id keeps test programs running side by side apart, and the counter does so for
    // several shows within one of them.
    const std::wstring gateName = L"Local\\TptFakeShowReads-" +
                                  std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(gates++);
    // Manual reset matters: once set, the event lets every waiting read through and stays open,
    // where an auto-reset event would release one read at a time.
    show->readGate_.reset(::CreateEventW(nullptr, TRUE, TRUE, gateName.c_str()));
    if (!show->readGate_) {
        if (error)
            *error = L"no read gate (error " + std::to_wstring(::GetLastError()) + L")";
        return nullptr;
    }

    LaunchOptions launch;
    launch.arguments = Arguments(options, show->keyLog_, show->readLog_, gateName);
    auto process = TestProcess::Launch(ImagePath(options.image), launch, error);
    if (!process)
        return nullptr;
    show->process_ = std::move(*process);

    HWND window = nullptr;
    bool visible = !options.hidden;
    // The wait also ends when the process exits, so a show that fails at startup is reported at
    // once instead of after 20 seconds. That is why window is tested again below even if the wait
    // succeeded.
    bool appeared = WaitUntil(
        [&] {
            window = FindTopLevelWindow(kFakeShowClass, show->process_.Id(), visible);
            return window != nullptr || !show->process_.Running();
        },
        std::chrono::seconds(20));
    if (!appeared || !window) {
        if (error) {
            auto code = show->process_.ExitCode();
            *error = L"the fake show " + options.image +
                     (code ? L" exited with " + std::to_wstring(*code) : L" showed no window");
        }
        // Leaving here destroys show, and its destructor calls End, which stops a child that is
        // still running.
        return nullptr;
    }
    show->window_ = window;
    // Ready once it carries its title; a shown show has also taken the
    // foreground, which could otherwise move under the test's feet later.
    WaitUntil(
        [&] {
            // A hidden show cannot take the foreground, so its title is enough. The result of this
            // wait is not used: after 5 seconds the show is returned even if it never came to the
            // front.
            return !WindowTitle(window).empty() &&
                   (options.hidden || ::GetForegroundWindow() == window);
        },
        std::chrono::seconds(5));
    return show;
}

FakeShow::~FakeShow() {
    End();
}

// Reads the whole log again, so the result holds the keys since the start, oldest first. Lines
// that do not parse are dropped.
std::vector<FakeKey> FakeShow::Keys() const {
    std::vector<FakeKey> keys;
    for (const auto& line : ReadFileLines(keyLog_)) {
        char message[32] = {};
        unsigned vk = 0;
        unsigned long lParam = 0;
        // window starts at 1 because a line may end after slide: five parsed fields are enough,
        // and the key then counts as one for the first window.
        int foreground = 0, slide = 0, window = 1;
        if (std::sscanf(line.c_str(), "%31s vk=0x%x lParam=0x%lx foreground=%d slide=%d window=%d",
                        message, &vk, &lParam, &foreground, &slide, &window) >= 5) {
            keys.push_back(
                {message, vk, static_cast<uint32_t>(lParam), foreground != 0, slide, window});
        }
    }
    return keys;
}

// A line is a tick, a member and an optional note, parted by single spaces: "1200 Advise sinks=1"
// gives tick 1200, member "Advise" and note "sinks=1". The note keeps any further spaces.
std::vector<FakeRead> FakeShow::Reads() const {
    std::vector<FakeRead> reads;
    for (const auto& line : ReadFileLines(readLog_)) {
        FakeRead read;
        char* end = nullptr;
        read.tick = std::strtoull(line.c_str(), &end, 10);
        std::string rest = end && *end == ' ' ? std::string(end + 1) : std::string();
        size_t space = rest.find(' ');
        read.member = rest.substr(0, space);
        if (space != std::string::npos)
            read.note = rest.substr(space + 1);
        reads.push_back(read);
    }
    return reads;
}

std::vector<FakeRead> FakeShow::Reads(const std::string& member) const {
    std::vector<FakeRead> reads;
    for (auto& read : Reads()) {
        if (read.member == member)
            reads.push_back(read);
    }
    return reads;
}

// The title is the source: "FakeShow 3/20" gives 3, and a suffix such as " black" does not disturb
// it. 0 stands for a window that is gone or a title that does not fit.
int FakeShow::Slide() const {
    if (!::IsWindow(window_))
        return 0;
    std::wstring title = WindowTitle(window_);
    int slide = 0, count = 0;
    if (swscanf(title.c_str(), L"FakeShow %d/%d", &slide, &count) != 2)
        return 0;
    return slide;
}

bool FakeShow::WaitForSlide(int slide, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return Slide() == slide; }, timeout);
}

FakeViewState FakeShow::ShowState() const {
    if (!::IsWindow(window_))
        return FakeViewState::None;
    const std::wstring title = WindowTitle(window_);
    int slide = 0, count = 0, end = 0;
    // %n stores how many characters were read and is not counted in the result, hence the 2. For
    // "FakeShow 3/20 black" end is 13 and the rest is " black", with its leading space.
    if (swscanf(title.c_str(), L"FakeShow %d/%d%n", &slide, &count, &end) != 2)
        return FakeViewState::None;
    const std::wstring rest = title.substr(static_cast<size_t>(end));
    if (rest.empty())
        return FakeViewState::Running;
    if (rest == L" black")
        return FakeViewState::Black;
    if (rest == L" white")
        return FakeViewState::White;
    if (rest == L" done")
        return FakeViewState::Done;
    // An unknown suffix is not taken for a running show.
    return FakeViewState::None;
}

bool FakeShow::WaitForShowState(FakeViewState state, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return ShowState() == state; }, timeout);
}

// The message goes straight to the window's queue, so it arrives whether or not the show has the
// focus; the 1 is a repeat count of one. It returns before the key is handled, so callers wait for
// its effect.
void FakeShow::PostKey(WPARAM vk) const {
    ::PostMessageW(window_, WM_KEYDOWN, vk, 1);
}

bool FakeShow::SwapWindows(std::chrono::milliseconds timeout) {
    HWND second = SecondWindow();
    if (!second)
        return false;
    RECT show{}, other{};
    // Both places are noted before the message is posted; taken later, they might already be the
    // swapped ones and the comparison would never match.
    if (!::GetWindowRect(window_, &show) || !::GetWindowRect(second, &other))
        return false;
    if (!::PostMessageW(window_, kFakeShowSwap, 0, 0))
        return false;
    return WaitUntil(
        [&] {
            RECT nowShow{}, nowOther{};
            return ::GetWindowRect(window_, &nowShow) && ::GetWindowRect(second, &nowOther) &&
                   ::EqualRect(&nowShow, &other) && ::EqualRect(&nowOther, &show);
        },
        timeout);
}

// Polls because the object may be registered some time after the window appears. The result is
// empty without a ProgID or after the timeout, and the calling thread must have COM initialised.
ComPtr<IDispatch> FakeShow::Application(std::chrono::milliseconds timeout) const {
    ComPtr<IDispatch> application;
    if (progId_.empty())
        return application;
    WaitUntil(
        [&] {
            CLSID clsid{};
            ComPtr<IUnknown> object;
            if (FAILED(::CLSIDFromProgID(progId_.c_str(), &clsid)) ||
                FAILED(::GetActiveObject(clsid, nullptr, object.put())) || !object) {
                return false;
            }
            return SUCCEEDED(object->QueryInterface(IID_IDispatch, application.put_void())) &&
                   application;
        },
        timeout);
    return application;
}

bool FakeShow::GotoSlide(int slide) const {
    bool done = false;
    // COM runs on a thread of its own, so the caller's apartment is neither needed nor changed.
    // com is declared first and so destroyed last, after the pointers have been released. The join
    // makes it sound to capture done by reference.
    std::thread caller([&] {
        ScopedCoInit com(COINIT_MULTITHREADED);
        if (!com.ok())
            return;
        ComPtr<IDispatch> application = Application();
        ComPtr<IDispatch> windows = DispatchCall(application.get(), L"SlideShowWindows");
        ComPtr<IDispatch> window = DispatchCall(windows.get(), L"Item", 1);
        ComPtr<IDispatch> view = DispatchCall(window.get(), L"View");
        if (view)
            DispatchCall(view.get(), L"GotoSlide", slide, &done);
    });
    caller.join();
    return done;
}

// Each Advise or Unadvise line carries the count at that point, so the last one is the current
// number: sinks=1, sinks=2, sinks=1 gives 1, while MostSinks gives 2.
size_t FakeShow::Sinks() const {
    size_t sinks = 0;
    for (const FakeRead& r : Reads()) {
        unsigned long n = 0;
        if ((r.member == "Advise" || r.member == "Unadvise") &&
            std::sscanf(r.note.c_str(), "sinks=%lu", &n) == 1) {
            sinks = n;
        }
    }
    return sinks;
}

size_t FakeShow::MostSinks() const {
    size_t most = 0;
    // Advise lines are enough here, because the count can reach a new high just when a sink is
    // added.
    for (const FakeRead& r : Reads("Advise")) {
        unsigned long n = 0;
        if (std::sscanf(r.note.c_str(), "sinks=%lu", &n) == 1)
            most = std::max<size_t>(most, n);
    }
    return most;
}

// Waits for the exact number, since sinks go down as well as up. Keys and events pile up in their
// logs, so the waits for those accept more than was asked for.
bool FakeShow::WaitForSinks(size_t count, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return Sinks() == count; }, timeout);
}

std::vector<DISPID> FakeShow::Events() const {
    std::vector<DISPID> events;
    for (const FakeRead& r : Reads("event")) {
        long id = 0;
        if (std::sscanf(r.note.c_str(), "%ld", &id) == 1)
            events.push_back(static_cast<DISPID>(id));
    }
    return events;
}

// Counts from the start of the show, not from this call: to wait for one more event, pass the
// number seen so far plus one.
bool FakeShow::WaitForEvents(DISPID event, size_t count, std::chrono::milliseconds timeout) const {
    return WaitUntil(
        [&] {
            // Held in one variable so that both iterators belong to the same vector; two calls to
            // Events would give two unrelated ones.
            const auto events = Events();
            return static_cast<size_t>(std::count(events.begin(), events.end(), event)) >= count;
        },
        timeout);
}

HWND FakeShow::SecondWindow() const {
    return FindTopLevelWindow(kFakeShowSecondClass, process_.Id(), true);
}

HWND FakeShow::WaitForSecondWindow(std::chrono::milliseconds timeout) const {
    HWND second = nullptr;
    // Ready once it carries its title, as the show window is.
    WaitUntil(
        [&] {
            second = SecondWindow();
            return second && !WindowTitle(second).empty();
        },
        timeout);
    // At the timeout the window may have been found while still without a title; that counts as
    // not ready and gives null.
    return second && !WindowTitle(second).empty() ? second : nullptr;
}

void FakeShow::HoldReads(bool hold) {
    if (!readGate_)
        return;
    if (hold) {
        ::ResetEvent(readGate_.get());
    } else {
        ::SetEvent(readGate_.get());
    }
}

// A read that waits at the gate logs "held" and later "released", so two held and one released
// means that one is still waiting.
bool FakeShow::ReadHeld() const {
    size_t held = 0, released = 0;
    for (const FakeRead& r : Reads()) {
        held += r.note == "held" ? 1 : 0;
        released += r.note == "released" ? 1 : 0;
    }
    return held > released;
}

bool FakeShow::WaitForKeys(size_t count, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return Keys().size() >= count; }, timeout);
}

// Succeeds once the show stands above each of the given windows; with an empty list that is so at
// once.
bool FakeShow::Raise(std::initializer_list<HWND> others, std::chrono::milliseconds timeout) {
    auto above = [&] {
        for (HWND other : others) {
            if (!IsAbove(window_, other))
                return false;
        }
        return true;
    };
    // Repeated: a raise can be undone by a restack that was still under way.
    auto next = std::chrono::steady_clock::now();
    // next starts at the present time, so the first check that fails posts a raise immediately,
    // and later ones follow at least 500 ms apart.
    return WaitUntil(
        [&] {
            if (above())
                return true;
            if (std::chrono::steady_clock::now() >= next) {
                ::PostMessageW(window_, kFakeShowRaise, 0, 0);
                next = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            }
            return false;
        },
        timeout);
}

void FakeShow::HideWindowFor(std::chrono::milliseconds duration) {
    ::PostMessageW(window_, kFakeShowHideFor, static_cast<WPARAM>(duration.count()), 0);
}

// True means that the show ended by itself with exit code 0, also when it had done so before the
// call. A show that had to be terminated, crashed or was never started gives false.
bool FakeShow::End(std::chrono::milliseconds timeout) {
    if (!process_)
        return false;
    HoldReads(false);  // a held call would keep it from seeing WM_CLOSE
    // WM_CLOSE is posted, not sent, so a show that hangs cannot block the test; the wait below
    // then runs out and the process is terminated.
    if (process_.Running()) {
        if (::IsWindow(window_))
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
        if (!process_.WaitForExit(timeout)) {
            process_.Terminate();
            // It could not undo its registration itself.
            RemoveProgIdRegistration(progId_);
            return false;
        }
    }
    auto code = process_.ExitCode();
    // A missing exit code counts as unclean too.
    bool clean = code && *code == 0;
    // Killed or crashed: its registration may still be there.
    if (!clean)
        RemoveProgIdRegistration(progId_);
    return clean;
}

// Ends the show without WM_CLOSE, as a crash would. The registration is removed after the process
// has been told to stop, since it gets no chance to do that itself.
void FakeShow::Kill() {
    if (!process_)
        return;
    HoldReads(false);
    process_.Terminate();
    RemoveProgIdRegistration(progId_);
}

}  // namespace tpt::test
