// The shared test helpers themselves: end-to-end tests rely on them.

#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/TestProcess.h"
#include "support/TestWindows.h"
#include "support/Wait.h"

#include "common/WinHandles.h"
#include "tool/show/PresentationAutomation.h"
#include "tool/show/PresentationPoller.h"

#include <gtest/gtest.h>
#include <olectl.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace tpt::test {
namespace {

// GetSystemDirectoryW returns the length without the terminating null, which is just what the
// string constructor needs. The full path keeps the search path out of the launch.
std::wstring Cmd() {
    wchar_t system[MAX_PATH];
    UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system, n) + L"\\cmd.exe";
}

// Round trip through the parser that Windows programs use: what BuildCommandLine quotes must come
// back unchanged, argument by argument.
TEST(TestProcessTest, CommandLineSurvivesCommandLineToArgvW) {
    // Backslashes are literal unless they run up to a quote, where they must be doubled. The
    // argument a\\"b c therefore needs five backslashes before its quote in the command line: four
    // for the two it has and one to escape the quote. The empty argument exists only if it is
    // written as a pair of quotes.
    std::vector<std::wstring> arguments = {L"plain",      L"with space", L"",
                                           L"quote\"in",  L"trail\\",    L"trail space\\",
                                           L"a\\\\\"b c", L"C:\\dir\\x"};
    std::wstring line = BuildCommandLine(L"C:\\Program Files\\x.exe", arguments);
    int argc = 0;
    // CommandLineToArgvW returns one block holding both the pointer array and the strings, to be
    // freed with LocalFree. The owner must outlive the last use of argv.
    UniqueLocalMem memory(::CommandLineToArgvW(line.c_str(), &argc));
    auto** argv = static_cast<wchar_t**>(memory.get());
    ASSERT_TRUE(argv);
    // The program path comes back as argv[0], hence the one extra entry and the shifted index in
    // the loop.
    ASSERT_EQ(argc, static_cast<int>(arguments.size()) + 1) << Narrow(line);
    EXPECT_STREQ(argv[0], L"C:\\Program Files\\x.exe");
    for (size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(argv[i + 1], arguments[i]) << Narrow(line);
    }
}

// Windows compares variable names without letter case, so an override spelled differently must
// replace the old entry instead of standing beside it. An empty value in the override list means
// removal.
TEST(TestProcessTest, EnvironmentOverridesReplaceAndRemoveWithoutLetterCase) {
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_A", L"old");
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_B", L"keep");
    std::wstring block = BuildEnvironmentBlock(
        {{L"tpt_support_a", L"new"}, {L"TPT_SUPPORT_B", L""}, {L"TPT_SUPPORT_C", L"added"}});
    std::vector<std::wstring> entries;
    // The block is a run of null-terminated strings closed by an empty one. Each step skips a
    // string and its terminator, and the loop stops on the empty string.
    for (const wchar_t* p = block.c_str(); *p; p += wcslen(p) + 1)
        entries.push_back(p);
    // Counts entries by prefix without letter case. Callers include the equals sign, so a longer
    // name that merely starts the same is not counted.
    auto count = [&](const std::wstring& prefix) {
        size_t n = 0;
        for (auto& e : entries)
            n += _wcsnicmp(e.c_str(), prefix.c_str(), prefix.size()) == 0;
        return n;
    };
    EXPECT_EQ(count(L"TPT_SUPPORT_A="), 1u);
    // This search does mind letter case: the new entry carries the spelling of the override, not
    // the one it replaced.
    EXPECT_NE(std::find(entries.begin(), entries.end(), L"tpt_support_a=new"), entries.end());
    EXPECT_EQ(count(L"TPT_SUPPORT_B="), 0u);
    EXPECT_NE(std::find(entries.begin(), entries.end(), L"TPT_SUPPORT_C=added"), entries.end());
    EXPECT_GT(count(L"PATH="), 0u);  // the rest is inherited
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_A", nullptr);
    ::SetEnvironmentVariableW(L"TPT_SUPPORT_B", nullptr);
}

TEST(TestProcessTest, ChildSeesTheOverriddenAppDataAndItsExitCodeComesBack) {
    // Optional so that the folder can be destroyed in the middle of the test and its removal
    // checked.
    std::optional<TempFolder> scratch(std::in_place, L"tpt-support");
    // A copy, because the path is still needed after scratch has been reset.
    const std::wstring folder = scratch->Path();
    ASSERT_FALSE(folder.empty());
    std::wstring out = scratch->Child(L"appdata.txt");
    LaunchOptions options;
    // The child's cmd.exe expands %APPDATA% itself, so the file shows the environment the child
    // received, not the one of the test. The exit command then gives a code that differs from the
    // usual 0 and 1.
    options.arguments = {L"/c", L"echo %APPDATA%>" + out + L"& exit 7"};
    options.environment = {{L"APPDATA", L"C:\\tpt-roaming"}};
    std::wstring error;
    auto process = TestProcess::Launch(Cmd(), options, &error);
    ASSERT_TRUE(process) << Narrow(error);
    // The output file is read after the child has gone, when nothing more can be written to it.
    ASSERT_TRUE(process->WaitForExit(30s));
    EXPECT_EQ(process->ExitCode(), std::optional<DWORD>(7));
    std::string text = ReadFileText(out);
    // echo ends its line with a carriage return and a line feed, which have to go before the exact
    // comparison.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    EXPECT_EQ(text, "C:\\tpt-roaming");
    scratch.reset();
    EXPECT_EQ(::GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the temporary folder stayed";
}

// A launch that fails returns no process and leaves the reason in the error text; the test asks
// just for the word error there, not for a particular code.
TEST(TestProcessTest, MissingProgramFailsWithItsCode) {
    std::wstring error;
    auto process = TestProcess::Launch(BuildPath(L"no\\such\\program.exe"), {}, &error);
    EXPECT_FALSE(process);
    EXPECT_NE(error.find(L"error"), std::wstring::npos) << Narrow(error);
}

TEST(TestProcessTest, DeadlineAndTermination) {
    FakeShowOptions options;
    options.hidden = true;
    auto show = FakeShow::Start(options);
    ASSERT_TRUE(show);
    auto started = ::GetTickCount64();
    EXPECT_FALSE(show->Process().WaitForExit(300ms));
    // The tick count moves in steps of up to about 16 ms, so a full 300 ms wait can measure a
    // little shorter. 250 leaves room for that and still catches a wait that returns at once.
    EXPECT_GE(::GetTickCount64() - started, 250u);
    EXPECT_TRUE(show->Running());
    // While the process runs the exit code is an empty optional, which keeps it apart from a real
    // code of 0.
    EXPECT_FALSE(show->Process().ExitCode());
    show->Process().Terminate();
    // Checked without waiting, so Terminate must not return before the process has really ended.
    EXPECT_FALSE(show->Running());
    EXPECT_EQ(show->Process().ExitCode(), std::optional<DWORD>(1));
}

// Covers both ways a registration goes away: the fake removes it on a clean end, and End removes
// it when the process was killed. End's return value tells the two apart.
TEST(FakeShowTest, EndsCleanlyAndLeavesNoRegistration) {
    const wchar_t* progId = L"TptSupport.Application";
    FakeShowOptions options;
    options.progId = progId;
    options.slides = 7;
    // Starting on the last slide means that the first Page Down already has nowhere to go.
    options.start = 7;
    auto show = FakeShow::Start(options);
    ASSERT_TRUE(show);
    EXPECT_TRUE(ProgIdRegistered(progId));
    EXPECT_EQ(WindowClass(show->Window()), kFakeShowClass);
    EXPECT_EQ(WindowTitle(show->Window()), L"FakeShow 7/7");
    EXPECT_EQ(FindTopLevelWindow(kFakeShowClass, show->ProcessId()), show->Window());
    // Past the last slide it stays on the last one.
    ::PostMessageW(show->Window(), WM_KEYDOWN, VK_NEXT, 0);
    // The slide number does not change here, so the key log is the one sign that Page Down has
    // been handled. Without this wait the slide could be read before the key arrived.
    ASSERT_TRUE(show->WaitForKeys(1, 5s));
    EXPECT_EQ(show->Keys()[0].slide, 7);
    EXPECT_EQ(show->Slide(), 7);
    EXPECT_TRUE(show->End());
    EXPECT_EQ(show->Process().ExitCode(), std::optional<DWORD>(0));
    EXPECT_FALSE(ProgIdRegistered(progId));

    // A killed fake cannot clean up; the helper does.
    show = FakeShow::Start(options);
    ASSERT_TRUE(show);
    show->Process().Terminate();
    // Terminate leaves the registration in place; the cleanup comes from End below, which returns
    // false because the end was not a clean one.
    EXPECT_TRUE(ProgIdRegistered(progId));
    EXPECT_FALSE(show->End());
    EXPECT_FALSE(ProgIdRegistered(progId));
}

TEST(FakeShowTest, BadOptionIsReported) {
    // Each row is a separate command line. The fake must refuse it by exiting with 2, which Start
    // turns into a null result and an error text.
    const std::vector<std::vector<std::wstring>> bad = {
        {L"--no-such-option"},
        {L"--slide-ids", L"3,3"},     // an ID twice
        {L"--slide-ids", L"0,4"},     // not positive
        {L"--slide-ids", L"1,x"},     // not a number
        {L"--slide-ids", L""},        // no list
        {L"--slide-size", L"960"},    // one number
        {L"--slide-size", L"0,540"},  // not positive
        {L"--full-name"},             // no text
    };
    for (const auto& arguments : bad) {
        FakeShowOptions options;
        options.extraArguments = arguments;
        std::wstring error;
        EXPECT_FALSE(FakeShow::Start(options, &error)) << Narrow(arguments[0]);
        EXPECT_NE(error.find(L"exited with 2"), std::wstring::npos)
            << Narrow(arguments[0]) << ": " << Narrow(error);
    }
}

// The ProgID is PowerPoint's own because ReadSlidePosition is given no name to look for. Slide 3
// of 12 gives a pair of two different numbers, so a swapped pair would not pass.
FakeShowOptions AutomatedShow() {
    FakeShowOptions o;
    o.progId = L"PowerPoint.Application";
    o.slides = 12;
    o.start = 3;
    return o;
}

// The arrival and the end ("done" or "released") of each read of a member.
std::vector<std::pair<FakeRead, FakeRead>> Spans(const FakeShow& show, const std::string& member,
                                                 const std::string& end) {
    // Pairs log entries in order: an empty note is an arrival, and the next entry whose note
    // equals end closes it. Other notes are passed over, so for a held read the log arrival, held,
    // released gives one span with end set to released.
    std::vector<std::pair<FakeRead, FakeRead>> spans;
    std::optional<FakeRead> open;
    for (const FakeRead& r : show.Reads(member)) {
        if (r.note.empty()) {
            open = r;
        } else if (r.note == end && open) {
            spans.emplace_back(*open, r);
            // Clearing the arrival stops a second end note from being paired with the same read.
            open.reset();
        }
    }
    return spans;
}

// blockMs: each position read takes that much longer, and still answers.
TEST(FakeShowTest, SlowReadTakesTheGivenTimeEveryTime) {
    FakeShowOptions o = AutomatedShow();
    // The delay applies to the position read inside the fake, so both calls below must take it and
    // still return their values.
    o.blockMs = 400;
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    ScopedCoInit com;
    EXPECT_EQ(ReadSlidePosition(), std::make_pair(3, 12));
    EXPECT_EQ(ReadSlidePosition(), std::make_pair(3, 12));
    const auto spans = Spans(*show, "CurrentShowPosition", "done");
    // One span for each of the two reads; with fewer, the loop below would check less than it
    // seems to.
    ASSERT_EQ(spans.size(), 2u);
    for (const auto& [arrived, done] : spans) {
        // The fake's own clock; GetTickCount64 may step by up to 16 ms.
        EXPECT_GE(done.tick - arrived.tick, 400u - 16u);
    }
    EXPECT_TRUE(show->End());
}

// HoldReads: every automation call waits, and the fake's window does not
// answer, until the test lets go; then the read completes with its values.
TEST(FakeShowTest, HeldReadsWaitUntilLetGo) {
    auto show = FakeShow::Start(AutomatedShow());
    ASSERT_TRUE(show);
    // Set before the reader starts, so that its very first call is the one caught.
    show->HoldReads(true);
    std::atomic<bool> done{false};
    // Not atomic, because the order protects it: the reader writes it before it stores done, and
    // the test reads it after it has seen done become true.
    std::pair<int, int> read{-1, -1};
    std::thread reader([&] {
        // COM is initialised per thread, so the reader needs its own initialisation.
        ScopedCoInit com;
        read = ReadSlidePosition();
        done = true;
    });
    // Whatever fails below, the reader is let go and joined.
    struct Join {
        FakeShow& show;
        std::thread& thread;
        // A failed ASSERT returns from the test at once, and destroying a std::thread that can
        // still be joined ends the program. Letting go must come before the join, or the join
        // would wait on a read that is still held.
        ~Join() {
            show.HoldReads(false);
            thread.join();
        }
    } join{*show, reader};

    // Waits for the fake to report a held read before looking at the log, since the reader runs at
    // its own pace.
    ASSERT_TRUE(WaitUntil([&] { return show->ReadHeld(); }, 15s)) << "no read was held";
    const std::vector<FakeRead> held = show->Reads();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.back().note, "held");
    EXPECT_EQ(held.back().member, "SlideShowWindows") << "the first call of a read is held";
    DWORD_PTR result = 0;
    // WM_NULL does nothing, so a timeout can only mean that the window's thread is not handling
    // messages. That is the state of a show that is stuck in a call.
    EXPECT_FALSE(::SendMessageTimeoutW(show->Window(), WM_NULL, 0, 0, SMTO_NORMAL, 300, &result))
        << "the window answered while a read was held";
    EXPECT_FALSE(done.load()) << "the read returned while held";

    show->HoldReads(false);
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }, 15s)) << "the read was not let go";
    // Being held must cost the read nothing but time: it returns the values it would have had at
    // once.
    EXPECT_EQ(read, std::make_pair(3, 12));
    EXPECT_FALSE(show->ReadHeld());
    EXPECT_EQ(Spans(*show, "SlideShowWindows", "released").size(), 1u);
    // Let go, calls pass at once.
    {
        ScopedCoInit com;
        // The log still has the held entry from before, so just the entries added after this point
        // are checked.
        const size_t before = show->Reads().size();
        EXPECT_EQ(ReadSlidePosition(), std::make_pair(3, 12));
        for (size_t i = before; i < show->Reads().size(); ++i)
            EXPECT_NE(show->Reads()[i].note, "held");
    }
    EXPECT_TRUE(show->End());
}

// secondWindowAfterMs: a second full-screen, captionless window of the same
// process opens that much later, over the show window and in the foreground,
// and turns the slides too.
TEST(FakeShowTest, SecondWindowOpensLaterOverTheShow) {
    FakeShowOptions o;
    o.secondWindowAfterMs = 800;
    // Taken before the launch, so it is earlier than the moment the fake's delay starts. The
    // measured time can therefore be longer than 800 ms, but not shorter beyond the clock's step.
    const uint64_t started = ::GetTickCount64();
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    HWND second = show->WaitForSecondWindow(15s);
    ASSERT_TRUE(second) << "no second window";
    // Never earlier than asked: the delay runs from inside the started program.
    EXPECT_GE(::GetTickCount64() - started, 800u - 16u);
    EXPECT_NE(second, show->Window());
    DWORD owner = 0;
    ::GetWindowThreadProcessId(second, &owner);
    EXPECT_EQ(owner, show->ProcessId());
    RECT a{}, b{};
    ::GetWindowRect(show->Window(), &a);
    ::GetWindowRect(second, &b);
    EXPECT_TRUE(::EqualRect(&a, &b)) << "not over the same rectangle";
    const LONG_PTR style = ::GetWindowLongPtrW(second, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME), 0) << "a frame";
    EXPECT_TRUE(IsAbove(second, show->Window()));
    // Activation can arrive some time after the window appears, so the foreground is polled and
    // not read once.
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == second; }, 5s));
    EXPECT_EQ(WindowTitle(second), L"FakeShow second 1/10");

    ::PostMessageW(second, WM_KEYDOWN, VK_NEXT, 0);
    ASSERT_TRUE(show->WaitForKeys(1, 5s));
    // The log names the window that took the key: 2 is the second one. The slide of the show
    // window must turn all the same.
    EXPECT_EQ(show->Keys()[0].window, 2);
    EXPECT_TRUE(WaitUntil([&] { return show->Slide() == 2; }, 5s)) << "the show window's title";
    EXPECT_EQ(WindowTitle(second), L"FakeShow second 2/10");
    EXPECT_TRUE(show->End());
}

// ---------------------------------------------------------------------------
// The fake's object model beyond what the poller reads, through real
// cross-process IDispatch calls.

// A VARIANT argument for one call; cleared at scope end.
class Argument {
  public:
    // VariantInit makes the VARIANT empty, so the destructor can clear it even if no factory has
    // filled it.
    Argument() noexcept { ::VariantInit(&v_); }
    ~Argument() { ::VariantClear(&v_); }
    // A by-reference argument points into its own object. A copy would point into the other one,
    // and two copies of a text would both free the same string.
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    // The factories return a unique_ptr so that the object keeps its address when the argument is
    // moved into a vector or a struct.
    static std::unique_ptr<Argument> I4(LONG value) {
        auto a = std::make_unique<Argument>();
        a->v_.vt = VT_I4;
        a->v_.lVal = value;
        return a;
    }
    static std::unique_ptr<Argument> I2(SHORT value) {
        auto a = std::make_unique<Argument>();
        a->v_.vt = VT_I2;
        a->v_.iVal = value;
        return a;
    }
    // By reference: the value lives in the object.
    static std::unique_ptr<Argument> I4ByRef(LONG value) {
        auto a = std::make_unique<Argument>();
        a->held_ = value;
        // VT_BYREF passes the address of held_, so the Argument has to live until the call has
        // returned.
        a->v_.vt = VT_I4 | VT_BYREF;
        a->v_.plVal = &a->held_;
        return a;
    }
    static std::unique_ptr<Argument> VariantByRef(LONG value) {
        auto a = std::make_unique<Argument>();
        ::VariantInit(&a->inner_);
        a->inner_.vt = VT_I4;
        a->inner_.lVal = value;
        // A reference to a whole VARIANT, which is how a caller passes a variable of variant type.
        // The callee has to follow the pointer and then look at the type inside.
        a->v_.vt = VT_VARIANT | VT_BYREF;
        a->v_.pvarVal = &a->inner_;
        return a;
    }
    static std::unique_ptr<Argument> Text(const wchar_t* text) {
        auto a = std::make_unique<Argument>();
        a->v_.vt = VT_BSTR;
        // The string belongs to v_ and is freed by VariantClear in the destructor.
        a->v_.bstrVal = ::SysAllocString(text);
        return a;
    }
    VARIANT* get() noexcept { return &v_; }
    bool IsByRef() const noexcept { return (v_.vt & VT_BYREF) != 0; }

  private:
    VARIANT v_;
    // Never cleared, since it just holds a VT_I4 value that owns nothing.
    VARIANT inner_{};
    LONG held_ = 0;
};

// Looks the member up and invokes it with flags and at most one argument.
HRESULT CallMember(IDispatch* object, const wchar_t* name, WORD flags, Argument* argument,
                   VARIANT* result) {
    // Lets a failed step earlier in a chain show up as an HRESULT and not as a crash of the test.
    if (!object)
        return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    // The lookup comes first, as for any late-bound client, so an unknown name is reported here
    // and Invoke is not reached. GetIDsOfNames takes a non-const string, hence the cast above.
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    // There are no named arguments, so the second and fourth fields stay empty. The count follows
    // the argument: null gives 0, which is how the refusal test below sends a call without one.
    DISPPARAMS parameters{argument ? argument->get() : nullptr, nullptr, argument ? 1u : 0u, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result, nullptr,
                          nullptr);
}

// A method or indexed property that gives an object; null (and hr) when not.
ComPtr<IDispatch> CallForObject(IDispatch* object, const wchar_t* name, Argument& argument,
                                HRESULT* hr = nullptr) {
    ScopedVariant result;
    // Both flags together let the callee treat the member as a method or as an indexed property,
    // the way scripting clients call Item.
    HRESULT got =
        CallMember(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &argument, result.get());
    if (hr)
        *hr = got;
    // A call can succeed and still give no object, so the type and the pointer are checked as well
    // as the result. In that case hr holds a success code while the return value is null.
    if (FAILED(got) || result.value().vt != VT_DISPATCH || !result.value().pdispVal)
        return {};
    // The VARIANT goes on owning its own reference, so the caller gets a separate one.
    return ComPtr<IDispatch>::Copy(result.value().pdispVal);
}

// Takes VT_I4 exactly and converts nothing. A member that is missing, fails or has another type
// gives an empty optional, so comparing with a number checks presence, type and value at once.
std::optional<LONG> IntMember(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (!GetDispatchValue(object, name, value.get()) || value.value().vt != VT_I4)
        return std::nullopt;
    return value.value().lVal;
}

std::optional<float> FloatMember(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (!GetDispatchValue(object, name, value.get()) || value.value().vt != VT_R4)
        return std::nullopt;
    return value.value().fltVal;
}

// The length comes from the BSTR itself, not from the first null character.
std::optional<std::wstring> TextMember(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (!GetDispatchValue(object, name, value.get()) || value.value().vt != VT_BSTR)
        return std::nullopt;
    return std::wstring(value.value().bstrVal, ::SysStringLen(value.value().bstrVal));
}

// Resolves the name without invoking it, so a test can tell a member that does not exist from one
// whose call fails.
HRESULT LookUp(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    return object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
}

// The objects of a running show, as the tool walks to them.
struct ShowObjects {
    ComPtr<IDispatch> application, window, view, presentation, slides;
    // slides is left out, so a test that needs it asks for s && s.slides.
    explicit operator bool() const { return application && window && view && presentation; }
};

// Follows the chain application, SlideShowWindows, Item(1), then View and Presentation, and Slides
// from the presentation. Nothing is reported here when a step fails; callers test the result
// before they use it.
ShowObjects Walk(const FakeShow& show) {
    ShowObjects o;
    o.application = show.Application();
    ComPtr<IDispatch> windows = GetDispatchProperty(o.application.get(), L"SlideShowWindows");
    // Automation collections count from 1, so this is the first show window.
    auto one = Argument::I4(1);
    o.window = windows ? CallForObject(windows.get(), L"Item", *one) : ComPtr<IDispatch>();
    o.view = GetDispatchProperty(o.window.get(), L"View");
    o.presentation = GetDispatchProperty(o.window.get(), L"Presentation");
    o.slides = GetDispatchProperty(o.presentation.get(), L"Slides");
    return o;
}

// Hidden because these tests work through automation calls; the event tests set hidden back to
// false.
FakeShowOptions ModelShow() {
    FakeShowOptions o;
    o.progId = L"PowerPoint.Application";
    o.hidden = true;  // automation only
    return o;
}

// --slide-ids: Slides.Item, FindBySlideID and View.Slide agree with the
// list; a Slide object stands for its slide, not for a position.
TEST(FakeShowModelTest, SlidesCarryTheGivenIds) {
    FakeShowOptions o = ModelShow();
    // Neither sorted nor consecutive, so an ID derived from the position, or a position derived
    // from the ID, would not match.
    o.slideIds = {300, 256, 412, 290};
    o.start = 2;
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ScopedCoInit com;
    ShowObjects s = Walk(*show);
    ASSERT_TRUE(s && s.slides) << "the show's objects";
    EXPECT_EQ(IntMember(s.slides.get(), L"Count"), 4);
    EXPECT_EQ(WindowTitle(show->Window()), L"FakeShow 2/4");

    // Goes round in both directions: position 3 gives the slide with ID 412, and looking up 412
    // must give index 3 again. Positions start at 1 and the vector at 0, hence the subtraction.
    for (LONG position = 1; position <= 4; ++position) {
        auto index = Argument::I4(position);
        ComPtr<IDispatch> slide = CallForObject(s.slides.get(), L"Item", *index);
        ASSERT_TRUE(slide) << "Item(" << position << ")";
        EXPECT_EQ(IntMember(slide.get(), L"SlideID"), o.slideIds[position - 1]);
        EXPECT_EQ(IntMember(slide.get(), L"SlideIndex"), position);
        auto id = Argument::I4(o.slideIds[position - 1]);
        ComPtr<IDispatch> found = CallForObject(s.slides.get(), L"FindBySlideID", *id);
        ASSERT_TRUE(found) << "FindBySlideID(" << o.slideIds[position - 1] << ")";
        EXPECT_EQ(IntMember(found.get(), L"SlideIndex"), position);
    }
    // With four slides, 0 and 5 are the first values outside on either side. Unlike GotoSlide,
    // Item must refuse them and not clamp.
    for (LONG outside : {0, 5, -1}) {
        auto index = Argument::I4(outside);
        HRESULT hr = S_OK;
        EXPECT_FALSE(CallForObject(s.slides.get(), L"Item", *index, &hr)) << outside;
        EXPECT_TRUE(FAILED(hr)) << outside;
    }
    // 255 and 257 are the neighbours of the existing ID 256, so a search for the nearest ID would
    // be noticed.
    for (LONG missing : {257, 255, 0}) {
        auto id = Argument::I4(missing);
        HRESULT hr = S_OK;
        EXPECT_FALSE(CallForObject(s.slides.get(), L"FindBySlideID", *id, &hr)) << missing;
        EXPECT_EQ(hr, E_INVALIDARG) << missing;
    }

    // Any integer form of the argument, by value or by reference.
    std::vector<std::pair<const char*, std::unique_ptr<Argument>>> forms;
    // Position 3 holds ID 412, which is what each form has to lead to.
    forms.emplace_back("VT_I2", Argument::I2(3));
    forms.emplace_back("VT_I4|VT_BYREF", Argument::I4ByRef(3));
    forms.emplace_back("VT_VARIANT|VT_BYREF", Argument::VariantByRef(3));
    for (auto& [form, argument] : forms) {
        ComPtr<IDispatch> slide = CallForObject(s.slides.get(), L"Item", *argument);
        ASSERT_TRUE(slide) << form;
        EXPECT_EQ(IntMember(slide.get(), L"SlideID"), 412) << form;
    }
    // The text reads as a number but is not converted: a string argument is a type mismatch.
    auto text = Argument::Text(L"3");
    HRESULT hr = S_OK;
    EXPECT_FALSE(CallForObject(s.slides.get(), L"Item", *text, &hr));
    EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);

    // View.Slide is the slide being shown; once taken it stays that slide.
    ComPtr<IDispatch> shown = GetDispatchProperty(s.view.get(), L"Slide");
    ASSERT_TRUE(shown);
    EXPECT_EQ(IntMember(shown.get(), L"SlideID"), 256);
    EXPECT_EQ(IntMember(shown.get(), L"SlideIndex"), 2);
    show->PostKey(VK_NEXT);
    ASSERT_TRUE(show->WaitForSlide(3, 5s));
    ComPtr<IDispatch> next = GetDispatchProperty(s.view.get(), L"Slide");
    ASSERT_TRUE(next);
    EXPECT_EQ(IntMember(next.get(), L"SlideID"), 412);
    EXPECT_EQ(IntMember(next.get(), L"SlideIndex"), 3);
    // The object taken before the key press still answers for slide 2, although the view has moved
    // on to slide 3.
    EXPECT_EQ(IntMember(shown.get(), L"SlideID"), 256);
    EXPECT_EQ(IntMember(shown.get(), L"SlideIndex"), 2);
    shown.reset();
    next.reset();
    // Gives up the remaining references into the fake while its process is still there to receive
    // the releases.
    s = ShowObjects{};
    EXPECT_TRUE(show->End());
}

// The defaults: IDs 256, 257, ... by position, FullName in C:\Decks, a 16:9
// page; and each given otherwise.
TEST(FakeShowModelTest, PresentationDescribesItself) {
    // An empty name or fullName leaves the fake's default in place. wantFullName is given
    // separately because a bare name is expected to come back with a folder in front.
    struct Case {
        const char* what;
        std::wstring name, fullName;
        float width, height;
        std::wstring wantFullName;
    };
    // The sizes are compared exactly as floats. That works for the fractional case too, since
    // 841.5 and 595.25 have exact binary forms.
    const Case cases[] = {
        {"defaults", L"", L"", 960.0f, 540.0f, L"C:\\Decks\\Fake Deck.pptx"},
        {"a name", L"Q3 Review.pptx", L"", 960.0f, 540.0f, L"C:\\Decks\\Q3 Review.pptx"},
        {"a full name and 4:3", L"Talk.pptx", L"D:\\Talks\\Talk v2.pptx", 720.0f, 540.0f,
         L"D:\\Talks\\Talk v2.pptx"},
        {"a fractional size", L"", L"", 841.5f, 595.25f, L"C:\\Decks\\Fake Deck.pptx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeShowOptions o = ModelShow();
        o.slides = 6;
        o.presentationName = c.name;
        o.fullName = c.fullName;
        o.slideWidth = c.width;
        o.slideHeight = c.height;
        std::wstring error;
        auto show = FakeShow::Start(o, &error);
        ASSERT_TRUE(show) << Narrow(error);
        ScopedCoInit com;
        ShowObjects s = Walk(*show);
        ASSERT_TRUE(s && s.slides);
        EXPECT_EQ(TextMember(s.presentation.get(), L"FullName"), c.wantFullName);
        ComPtr<IDispatch> page = GetDispatchProperty(s.presentation.get(), L"PageSetup");
        ASSERT_TRUE(page);
        EXPECT_EQ(FloatMember(page.get(), L"SlideWidth"), c.width);
        EXPECT_EQ(FloatMember(page.get(), L"SlideHeight"), c.height);
        for (LONG position : {1, 2, 6}) {
            auto index = Argument::I4(position);
            ComPtr<IDispatch> slide = CallForObject(s.slides.get(), L"Item", *index);
            ASSERT_TRUE(slide);
            // IDs run on from kFakeFirstSlideId, which belongs to position 1: with 256 as the
            // first, position 6 has 261.
            EXPECT_EQ(IntMember(slide.get(), L"SlideID"), kFakeFirstSlideId - 1 + position);
        }
        page.reset();
        s = ShowObjects{};
        EXPECT_TRUE(show->End());
    }
}

// What an older or other program lacks is missing as a name, the rest stays.
TEST(FakeShowModelTest, MissingMembersAreUnknownNames) {
    // Each switch takes one feature away from the object model; the lookups below show that its
    // neighbours still work.
    FakeShowOptions o = ModelShow();
    o.noSlideId = true;
    o.noFullName = true;
    o.noPageSetup = true;
    o.noEvents = true;
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ScopedCoInit com;
    ShowObjects s = Walk(*show);
    ASSERT_TRUE(s && s.slides);
    ComPtr<IDispatch> slide = GetDispatchProperty(s.view.get(), L"Slide");
    ASSERT_TRUE(slide);
    EXPECT_EQ(LookUp(slide.get(), L"SlideID"), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(IntMember(slide.get(), L"SlideIndex"), 1);
    EXPECT_EQ(LookUp(s.presentation.get(), L"FullName"), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(LookUp(s.presentation.get(), L"PageSetup"), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(TextMember(s.presentation.get(), L"Name"), L"Fake Deck.pptx");
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(s.application->QueryInterface(IID_IConnectionPointContainer, container.put_void()),
              S_OK);
    ComPtr<IConnectionPoint> point;
    // The application still offers the connection point container. Without events it is the search
    // for this one interface that fails, with the code COM defines for that, and the output stays
    // null.
    EXPECT_EQ(container->FindConnectionPoint(kFakeEApplicationIid, point.put()),
              CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(point);
    size_t unknown = 0;
    for (const FakeRead& r : show->Reads("unknown-name"))
        unknown += r.note == "SlideID" || r.note == "FullName" || r.note == "PageSetup";
    // The fake logs each failed lookup under unknown-name with the name as its note, so the three
    // LookUp calls above leave exactly three entries.
    EXPECT_EQ(unknown, 3u);
    slide.reset();
    s = ShowObjects{};
    EXPECT_TRUE(show->End());
}

// View.GotoSlide turns the show (clamped) as a key does, for any integer
// form of its one argument, and is logged; other call forms are refused.
TEST(FakeShowModelTest, GotoSlideTurnsTheShow) {
    FakeShowOptions o = ModelShow();
    o.slides = 10;
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ScopedCoInit com;
    ShowObjects s = Walk(*show);
    ASSERT_TRUE(s);
    struct Turn {
        const char* form;
        // Owned by the row, because a by-reference form must stay alive until its call is made in
        // the loop.
        std::unique_ptr<Argument> argument;
        int slide;
    };
    // Filled by push_back because the rows hold a unique_ptr: an initializer list would have to
    // copy them.
    std::vector<Turn> turns;
    turns.push_back({"VT_I4 4", Argument::I4(4), 4});
    turns.push_back({"VT_I2 7", Argument::I2(7), 7});
    turns.push_back({"VT_I4|VT_BYREF 2", Argument::I4ByRef(2), 2});
    turns.push_back({"VT_VARIANT|VT_BYREF 9", Argument::VariantByRef(9), 9});
    turns.push_back({"0, clamped", Argument::I4(0), 1});
    turns.push_back({"99, clamped", Argument::I4(99), 10});
    // Each turn starts on the slide the one before it reached, and the target differs from it each
    // time, so a call that did nothing would be noticed.
    for (Turn& t : turns) {
        SCOPED_TRACE(t.form);
        ScopedVariant result;
        EXPECT_EQ(
            CallMember(s.view.get(), L"GotoSlide", DISPATCH_METHOD, t.argument.get(), result.get()),
            S_OK);
        // The title is set before the call returns.
        EXPECT_EQ(show->Slide(), t.slide);
        EXPECT_EQ(IntMember(s.view.get(), L"CurrentShowPosition"), t.slide);
        const auto reads = show->Reads("GotoSlide");
        ASSERT_FALSE(reads.empty());
        // The log holds the slide reached, not the number asked for: 99 in a show of ten is logged
        // as slide=10.
        EXPECT_EQ(reads.back().note, "slide=" + std::to_string(t.slide));
    }
    // No result asked for: a method returns nothing.
    auto five = Argument::I4(5);
    EXPECT_EQ(CallMember(s.view.get(), L"GotoSlide", DISPATCH_METHOD, five.get(), nullptr), S_OK);
    EXPECT_EQ(show->Slide(), 5);
    // FakeShow's own helper, from a thread of its own.
    EXPECT_TRUE(show->GotoSlide(8));
    EXPECT_EQ(show->Slide(), 8);

    struct Refusal {
        const char* what;
        WORD flags;
        std::unique_ptr<Argument> argument;
        HRESULT hr;
    };
    // One row each for the wrong kind of call, the wrong argument count and the wrong type, with
    // the code that belongs to it. The show must stay on slide 8 throughout.
    std::vector<Refusal> refusals;
    refusals.push_back(
        {"a property get", DISPATCH_PROPERTYGET, Argument::I4(3), DISP_E_MEMBERNOTFOUND});
    refusals.push_back({"no argument", DISPATCH_METHOD, nullptr, DISP_E_BADPARAMCOUNT});
    refusals.push_back({"a text", DISPATCH_METHOD, Argument::Text(L"3"), DISP_E_TYPEMISMATCH});
    for (Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        ScopedVariant result;
        EXPECT_EQ(CallMember(s.view.get(), L"GotoSlide", r.flags, r.argument.get(), result.get()),
                  r.hr);
        EXPECT_EQ(show->Slide(), 8);
    }
    s = ShowObjects{};
    EXPECT_TRUE(show->End());
}

// B / '.' and W / ',' blank the show as PowerPoint does; the end screen comes
// after the last slide. Title and View.State agree at every step.
TEST(FakeShowModelTest, StateFollowsBlankingKeysAndTheEndScreen) {
    FakeShowOptions o = ModelShow();
    o.slides = 3;
    o.start = 2;
    o.endScreen = true;
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ScopedCoInit com;
    ShowObjects s = Walk(*show);
    ASSERT_TRUE(s);
    EXPECT_EQ(IntMember(s.view.get(), L"State"), 1);
    EXPECT_EQ(show->ShowState(), FakeViewState::Running);
    struct Step {
        WPARAM key;
        FakeViewState state;
        int slide;
        const wchar_t* title;
    };
    // One continuous run: each row starts from the state the row above left. So W on a black
    // screen turns it white at once, and the Page Down after it just brings slide 2 back; the turn
    // to slide 3 needs another Page Down later.
    const Step steps[] = {
        {'B', FakeViewState::Black, 2, L"FakeShow 2/3 black"},
        {'B', FakeViewState::Running, 2, L"FakeShow 2/3"},
        {VK_OEM_PERIOD, FakeViewState::Black, 2, L"FakeShow 2/3 black"},
        {'W', FakeViewState::White, 2, L"FakeShow 2/3 white"},  // the other colour
        {VK_NEXT, FakeViewState::Running, 2, L"FakeShow 2/3"},  // back, not turned
        {VK_OEM_COMMA, FakeViewState::White, 2, L"FakeShow 2/3 white"},
        {VK_OEM_COMMA, FakeViewState::Running, 2, L"FakeShow 2/3"},
        {'W', FakeViewState::White, 2, L"FakeShow 2/3 white"},
        {VK_PRIOR, FakeViewState::Running, 2, L"FakeShow 2/3"},  // back, not turned
        {VK_NEXT, FakeViewState::Running, 3, L"FakeShow 3/3"},
        {VK_NEXT, FakeViewState::Done, 3, L"FakeShow 3/3 done"},  // the end screen
        {'B', FakeViewState::Done, 3, L"FakeShow 3/3 done"},      // no blanking there
        {VK_PRIOR, FakeViewState::Running, 3, L"FakeShow 3/3"},
        {VK_PRIOR, FakeViewState::Running, 2, L"FakeShow 2/3"},
        {VK_NEXT, FakeViewState::Running, 3, L"FakeShow 3/3"},
        {VK_NEXT, FakeViewState::Done, 3, L"FakeShow 3/3 done"},
    };
    // The key log is cumulative, so the wait asks for the total sent so far and not for one new
    // key.
    size_t keys = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << "key 0x" << std::hex << step.key << " to " << Narrow(step.title));
        show->PostKey(step.key);
        ASSERT_TRUE(show->WaitForKeys(++keys, 5s));
        // A key that changes nothing is seen through the key log only.
        ASSERT_TRUE(WaitUntil([&] { return WindowTitle(show->Window()) == step.title; }, 5s))
            << Narrow(WindowTitle(show->Window()));
        EXPECT_EQ(show->ShowState(), step.state);
        EXPECT_EQ(show->Slide(), step.slide);
        // The enum's values are the numbers View.State returns, so the cast can be compared
        // directly; Running is the 1 checked before the loop.
        EXPECT_EQ(IntMember(s.view.get(), L"State"), static_cast<LONG>(step.state));
        EXPECT_EQ(IntMember(s.view.get(), L"CurrentShowPosition"), step.slide);
    }
    // The end screen shows no slide; GotoSlide brings one back.
    EXPECT_FALSE(GetDispatchProperty(s.view.get(), L"Slide"));
    // No wait is needed after GotoSlide: the title has changed by the time it returns, unlike with
    // a posted key.
    EXPECT_TRUE(show->GotoSlide(1));
    EXPECT_EQ(show->ShowState(), FakeViewState::Running);
    EXPECT_EQ(show->Slide(), 1);
    EXPECT_TRUE(GetDispatchProperty(s.view.get(), L"Slide"));
    // From a blank screen too.
    show->PostKey('B');
    // Makes sure the screen is really black first, otherwise GotoSlide could be tested from a
    // running show.
    ASSERT_TRUE(show->WaitForShowState(FakeViewState::Black, 5s));
    EXPECT_TRUE(show->GotoSlide(3));
    EXPECT_EQ(show->ShowState(), FakeViewState::Running);
    // Page Down on the end screen ends the show.
    show->PostKey(VK_NEXT);
    ASSERT_TRUE(show->WaitForShowState(FakeViewState::Done, 5s));
    // The next key ends the process, so the references are dropped before it and not after.
    s = ShowObjects{};
    show->PostKey(VK_NEXT);
    EXPECT_TRUE(show->WaitForExit(10s)) << "the show did not end after the end screen";
    EXPECT_EQ(show->Process().ExitCode(), std::optional<DWORD>(0));
}

// ---------------------------------------------------------------------------
// What the fake paints (GetPixel on the screen, as the user sees it).

COLORREF ScreenPixel(POINT p) {
    // A null window means the device context of the whole screen. What is read is whatever lies on
    // top at that point, so the fake must not be covered.
    WindowDc screen(nullptr);
    return ::GetPixel(screen.get(), p.x, p.y);
}

// The sum of the differences of the three channels, from 0 to 765. For example RGB(20, 40, 90) is
// 150 away from black.
int Distance(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

// Waits until the pixel shows the colour (give or take a little); the last seen.
bool PixelBecomes(POINT p, COLORREF color, COLORREF* seen) {
    // Painting follows a message some time later, so the pixel is polled. Each try stores its
    // colour in seen, which leaves the last one for the failure message.
    return WaitUntil(
        [&] {
            *seen = ScreenPixel(p);
            return Distance(*seen, color) <= 6;
        },
        5s);
}

std::string Hex(COLORREF c) {
    char text[16];
    // A COLORREF keeps red in its lowest byte, so printing the value directly would show the
    // channels in reverse. Taken one by one they read as RRGGBB.
    std::snprintf(text, sizeof(text), "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// Points inside the slide near its corners (clear of the number in the middle)
// and in the middle of each black bar, in client coordinates.
struct Samples {
    std::vector<POINT> slide, bars;
};

// For an 800 by 600 client with the slide at {0, 75, 800, 525} the slide points lie at x 80 and
// 719 and at y 120 and 479, and the bar points at (400, 37) and (400, 562). The extra 1 on the
// right and bottom is there because those edges are exclusive.
Samples SamplePoints(const RECT& client, const RECT& slide) {
    Samples s;
    const LONG w = slide.right - slide.left, h = slide.bottom - slide.top;
    s.slide = {{slide.left + w / 10, slide.top + h / 10},
               {slide.right - 1 - w / 10, slide.top + h / 10},
               {slide.left + w / 10, slide.bottom - 1 - h / 10},
               {slide.right - 1 - w / 10, slide.bottom - 1 - h / 10}};
    const LONG cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
    // A side gets a point just where the slide stops short of the client area, so a slide that
    // fills the window has no bar samples.
    if (slide.top > client.top)
        s.bars.push_back({cx, (client.top + slide.top) / 2});
    if (slide.bottom < client.bottom)
        s.bars.push_back({cx, (slide.bottom + client.bottom) / 2});
    if (slide.left > client.left)
        s.bars.push_back({(client.left + slide.left) / 2, cy});
    if (slide.right < client.right)
        s.bars.push_back({(slide.right + client.right) / 2, cy});
    return s;
}

// The point is passed by value, so the caller's client coordinates stay as they are.
POINT OnScreen(HWND window, POINT client) {
    ::ClientToScreen(window, &client);
    return client;
}

// Every sample of the slide shows color, every bar black.
void ExpectPainted(HWND window, const Samples& samples, COLORREF color) {
    // Uses EXPECT, so one wrong pixel does not hide the others; each message names its client
    // coordinates and the colour seen.
    for (POINT p : samples.slide) {
        COLORREF seen = 0;
        EXPECT_TRUE(PixelBecomes(OnScreen(window, p), color, &seen))
            << "slide at " << p.x << "," << p.y << ": " << Hex(seen) << " for " << Hex(color);
    }
    for (POINT p : samples.bars) {
        COLORREF seen = 0;
        EXPECT_TRUE(PixelBecomes(OnScreen(window, p), RGB(0, 0, 0), &seen))
            << "bar at " << p.x << "," << p.y << ": " << Hex(seen);
    }
}

// The slide rectangle: the largest of the deck's aspect, centred.
TEST(FakeSlideLookTest, SlideRectIsTheLargestCentredOfTheDecksAspect) {
    struct Case {
        const char* what;
        RECT area;
        double width, height;
        RECT slide;
    };
    // On the 5:4 projector the full width of 1280 gives a height of 1280 * 540 / 960 = 720, and
    // (1024 - 720) / 2 = 152 remains above. In the odd case 281.25 becomes 281 and the top 59.5
    // becomes 59, so the bottom is 340.
    const Case cases[] = {
        {"16:9 on 16:9", {0, 0, 1920, 1080}, 960, 540, {0, 0, 1920, 1080}},
        {"16:9 on a 5:4 projector", {0, 0, 1280, 1024}, 960, 540, {0, 152, 1280, 872}},
        {"16:9 on 4:3", {0, 0, 800, 600}, 960, 540, {0, 75, 800, 525}},
        {"16:9 on 16:10", {0, 0, 1920, 1200}, 960, 540, {0, 60, 1920, 1140}},
        {"4:3 on 16:9", {0, 0, 1920, 1080}, 720, 540, {240, 0, 1680, 1080}},
        {"4:3 on 16:9 at an offset", {1920, 0, 3840, 1080}, 720, 540, {2160, 0, 3600, 1080}},
        {"odd sizes round", {0, 0, 500, 400}, 960, 540, {0, 59, 500, 340}},
        {"no size: the whole area", {0, 0, 640, 480}, 0, 540, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const RECT r = FakeSlideRect(c.area, c.width, c.height);
        EXPECT_TRUE(::EqualRect(&r, &c.slide))
            << c.what << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

// Twelve colours, told apart from each other and from black and white; the
// rule follows the SlideID.
TEST(FakeSlideLookTest, SlideColorsAreDistinctAndFollowTheId) {
    for (int a = 0; a < 12; ++a) {
        const COLORREF ca = FakeSlideColor(kFakeFirstSlideId + a);
        EXPECT_GT(Distance(ca, RGB(0, 0, 0)), 150) << a;
        EXPECT_GT(Distance(ca, RGB(255, 255, 255)), 150) << a;
        // RGB(20, 40, 90) is the slide colour without letterbox, so the two looks must be told
        // apart as well.
        EXPECT_GT(Distance(ca, RGB(20, 40, 90)), 60) << a;
        // Starting at a + 1 compares each pair once and no colour with itself.
        for (int b = a + 1; b < 12; ++b)
            EXPECT_GT(Distance(ca, FakeSlideColor(kFakeFirstSlideId + b)), 80) << a << " " << b;
    }
    EXPECT_EQ(FakeSlideColor(256), fake::kSlideColors[0]);
    EXPECT_EQ(FakeSlideColor(268), FakeSlideColor(256));
    EXPECT_EQ(FakeSlideColor(255), fake::kSlideColors[11]);
    // The remainder of a negative number is negative in C++, so 12 * 22 = 264 is added first: 1 -
    // 256 + 264 = 9, which picks entry 9. The ID 255 in the line above wraps to the last entry in
    // the same way.
    EXPECT_EQ(FakeSlideColor(1), fake::kSlideColors[(1 - 256 + 12 * 22) % 12]);
}

// letterbox: black bars, the slide in its colour (by SlideID) where
// FakeSlideRect says; blank screens and the end screen cover everything.
TEST(FakeShowPaintTest, SlidesAreLetterboxedInTheirColours) {
    struct Case {
        const char* what;
        RECT rect;
        float width, height;
    };
    // The bars come out as 75 pixels above and below, 100 at each side, and 20 above and below.
    const Case cases[] = {
        {"16:9 deck on a 4:3 window", {200, 150, 1000, 750}, 960.0f, 540.0f},
        {"4:3 deck on a 16:9 window", {100, 100, 900, 550}, 720.0f, 540.0f},
        {"16:9 deck on a 16:10 window", {300, 200, 940, 600}, 960.0f, 540.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeShowOptions o;
        o.rect = c.rect;
        o.letterbox = true;
        o.endScreen = true;
        o.slideWidth = c.width;
        o.slideHeight = c.height;
        // Out of order, so a colour chosen by position would be wrong. The offsets from 256 are 3,
        // 0 and 45, and 45 modulo 12 is 9.
        o.slideIds = {259, 256, 301};
        std::wstring error;
        auto show = FakeShow::Start(o, &error);
        ASSERT_TRUE(show) << Narrow(error);
        RECT client{};
        ::GetClientRect(show->Window(), &client);
        // The client area must be as large as the window asked for, which holds only if the window
        // has no frame.
        EXPECT_EQ(client.right, c.rect.right - c.rect.left);
        EXPECT_EQ(client.bottom, c.rect.bottom - c.rect.top);
        const RECT slide = FakeSlideRect(client, c.width, c.height);
        const Samples samples = SamplePoints(client, slide);
        EXPECT_EQ(samples.bars.size(), 2u) << "a case without bars";

        for (int position = 1; position <= 3; ++position) {
            SCOPED_TRACE(testing::Message() << "slide " << position);
            if (position > 1) {
                show->PostKey(VK_NEXT);
                ASSERT_TRUE(show->WaitForSlide(position, 5s));
            }
            ExpectPainted(show->Window(), samples, FakeSlideColor(o.slideIds[position - 1]));
        }
        // Blank and end screens: everything one colour.
        std::vector<POINT> all = samples.slide;
        all.insert(all.end(), samples.bars.begin(), samples.bars.end());
        // The middle is left out of the normal slide samples because the number is drawn there. On
        // a blank screen it has to have the plain colour too.
        all.push_back({client.right / 2, client.bottom / 2});
        struct Screen {
            WPARAM key;
            FakeViewState state;
            COLORREF color;
        };
        // Starts on slide 3 and runs in order: W blanks to white, B changes that to black, the
        // second B brings the slide back, and Page Down goes past the last slide to the end
        // screen.
        const Screen screens[] = {
            {'W', FakeViewState::White, RGB(255, 255, 255)},
            {'B', FakeViewState::Black, RGB(0, 0, 0)},
            {'B', FakeViewState::Running, FakeSlideColor(301)},
            {VK_NEXT, FakeViewState::Done, RGB(0, 0, 0)},
        };
        for (const Screen& screen : screens) {
            show->PostKey(screen.key);
            ASSERT_TRUE(show->WaitForShowState(screen.state, 5s));
            // With the slide showing, the bars are black and the number covers the middle, so just
            // the slide points can be compared with its colour.
            const std::vector<POINT>& points =
                screen.state == FakeViewState::Running ? samples.slide : all;
            for (POINT p : points) {
                COLORREF seen = 0;
                EXPECT_TRUE(PixelBecomes(OnScreen(show->Window(), p), screen.color, &seen))
                    << "state " << static_cast<int>(screen.state) << " at " << p.x << "," << p.y
                    << ": " << Hex(seen);
            }
        }
        EXPECT_TRUE(show->End());
    }
}

// Without letterbox every slide looks as it always did.
TEST(FakeShowPaintTest, WithoutLetterboxEverySlideKeepsTheOldColour) {
    FakeShowOptions o;
    o.rect = RECT{200, 150, 1000, 750};
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    for (int position = 1; position <= 2; ++position) {
        if (position > 1) {
            show->PostKey(VK_NEXT);
            ASSERT_TRUE(show->WaitForSlide(position, 5s));
        }
        // Near two opposite corners of the 800 by 600 client area, where this 4:3 window would
        // have bars if the 16:9 deck were letterboxed.
        for (POINT p : {POINT{20, 20}, POINT{780, 580}}) {
            COLORREF seen = 0;
            EXPECT_TRUE(PixelBecomes(OnScreen(show->Window(), p), RGB(20, 40, 90), &seen))
                << position << ": " << Hex(seen);
        }
    }
    EXPECT_TRUE(show->End());
}

// SwapWindows: the show and the presenter view exchange their rectangles
// (here on one monitor: the show in a 5:4 rectangle, the presenter view over
// the whole monitor), and the show repaints at its new size.
TEST(FakeShowPaintTest, SwapExchangesShowAndPresenterView) {
    FakeShowOptions o;
    o.rect = RECT{100, 100, 740, 612};  // 640x512, 5:4
    o.letterbox = true;
    o.secondWindowAfterMs = 200;
    o.secondMonitor = 0;
    o.secondBelow = true;  // the show stays on top, so its pixels are seen
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    EXPECT_FALSE(show->SwapWindows(200ms)) << "a swap without a presenter view";
    HWND second = show->WaitForSecondWindow(15s);
    ASSERT_TRUE(second);
    // Raised again until it holds: Wine may still apply the second window's raise.
    ASSERT_TRUE(show->Raise({second}));
    RECT monitor{};
    {
        MONITORINFO info{};
        // GetMonitorInfoW requires the size to be set before the call.
        info.cbSize = sizeof(info);
        ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
        monitor = info.rcMonitor;
    }
    RECT before{}, secondBefore{};
    ::GetWindowRect(show->Window(), &before);
    ::GetWindowRect(second, &secondBefore);
    // These stop the test, because the probe point below makes sense only if both windows start
    // where they are expected.
    ASSERT_TRUE(::EqualRect(&before, &*o.rect));
    ASSERT_TRUE(::EqualRect(&secondBefore, &monitor));
    // A point in the show's upper bar now, on the slide once the show is full-screen.
    const POINT probe{420, 120};
    // The probe is 20 pixels below the top of the show window. A 640 pixel wide 16:9 slide is 360
    // high, which leaves a bar of (512 - 360) / 2 = 76 pixels, so the point is black.
    COLORREF seen = 0;
    EXPECT_TRUE(PixelBecomes(probe, RGB(0, 0, 0), &seen)) << Hex(seen);

    ASSERT_TRUE(show->SwapWindows());
    RECT after{}, secondAfter{}, secondClient{};
    ::GetWindowRect(show->Window(), &after);
    ::GetWindowRect(second, &secondAfter);
    ::GetClientRect(second, &secondClient);
    EXPECT_TRUE(::EqualRect(&after, &monitor));
    EXPECT_TRUE(::EqualRect(&secondAfter, &before));
    // The presenter view takes the show's former size as its client area as well, so it has no
    // frame either.
    EXPECT_EQ(secondClient.right, 640);
    EXPECT_EQ(secondClient.bottom, 512);
    // The window rectangles alone would not show that the slide was drawn again; this pixel
    // changes from bar to slide colour only through a repaint at the new size.
    EXPECT_TRUE(PixelBecomes(probe, FakeSlideColor(kFakeFirstSlideId), &seen)) << Hex(seen);
    EXPECT_EQ(WindowTitle(show->Window()), L"FakeShow 1/10");

    // And back.
    ASSERT_TRUE(show->SwapWindows());
    ::GetWindowRect(show->Window(), &after);
    EXPECT_TRUE(::EqualRect(&after, &before));
    EXPECT_TRUE(PixelBecomes(probe, RGB(0, 0, 0), &seen)) << Hex(seen);
    EXPECT_TRUE(show->End());
}

// ---------------------------------------------------------------------------
// Application events through the connection point.

// A sink of the test's own. The test's apartment is multithreaded, so the
// fake's calls arrive on COM's threads while the test waits.
class RecordingSink : public IDispatch {
  public:
    // One call as it arrived. argument holds a reference of its own, because the VARIANT it comes
    // from belongs to the caller and is valid just during Invoke.
    struct Call {
        DISPID id = 0;
        WORD flags = 0;
        UINT arguments = 0;
        VARTYPE type = VT_EMPTY;
        ComPtr<IDispatch> argument;
    };
    virtual ~RecordingSink() = default;

    // Also answers to the event interface's IID, since a connection point may ask a sink for that
    // interface. It is a dispatch interface, so the same IDispatch pointer serves.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) noexcept override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kFakeEApplicationIid) {
            *object = static_cast<IDispatch*>(this);
            // COM requires that a pointer handed out already carries a reference for the receiver.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override {
        // Interlocked, because COM may add and release references on its own threads while the
        // test holds one.
        return static_cast<ULONG>(::InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        // The new count is kept in a local variable, since the member is gone once the object has
        // deleted itself.
        LONG left = ::InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override {
        return E_NOTIMPL;
    }
    // The sink offers no names: whoever fires an event has to know its DISPID and call Invoke
    // directly.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID,
                                            DISPID*) noexcept override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) noexcept override {
        // The record is built before the lock is taken, so the mutex is held just for the append
        // and not during reference counting.
        Call call;
        call.id = id;
        call.flags = flags;
        if (parameters) {
            call.arguments = parameters->cArgs;
            if (parameters->cArgs >= 1) {
                // rgvarg holds the arguments in reverse order, so index 0 is the last one. With a
                // single argument that is also the first.
                const VARIANT& a = parameters->rgvarg[0];
                call.type = a.vt;
                if (a.vt == VT_DISPATCH)
                    call.argument = ComPtr<IDispatch>::Copy(a.pdispVal);
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
        return S_OK;
    }

    std::vector<DISPID> Ids() const {
        // Returns a copy made under the lock, so the caller can go through it while further events
        // arrive.
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<DISPID> ids;
        for (const Call& c : calls_)
            ids.push_back(c.id);
        return ids;
    }
    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    bool WaitForCalls(size_t count) const {
        // Polls with a fresh copy each time and is satisfied by more calls than asked for. Tests
        // that care about extra calls compare the whole list afterwards.
        return WaitUntil([&] { return Ids().size() >= count; }, 10s);
    }

  private:
    // Mutable so that the const readers can lock it. It guards calls_, which COM's threads write
    // and the test's thread reads.
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    // Starts at 1 for the creator, so a new sink must be taken over with Attach; adding another
    // reference would keep it from ever being deleted.
    LONG references_ = 1;
};

// Asks the application for its connection points and then for the one of the event interface. A
// failure at either step gives a null result, and hr says why.
ComPtr<IConnectionPoint> EventsOf(IDispatch* application, HRESULT* hr = nullptr) {
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    HRESULT got = application->QueryInterface(IID_IConnectionPointContainer, container.put_void());
    if (SUCCEEDED(got))
        got = container->FindConnectionPoint(kFakeEApplicationIid, point.put());
    if (hr)
        *hr = got;
    return point;
}

// Gives events the fake has posted time to be sent: two calls one after the
// other (the fake handles its messages in order, and an event posted while
// handling a key is queued before the second call).
void Settle(IDispatch* view) {
    // Used where a test expects that nothing is sent: absence cannot be waited for, so two round
    // trips stand in for the wait.
    EXPECT_TRUE(IntMember(view, L"CurrentShowPosition"));
    EXPECT_TRUE(IntMember(view, L"CurrentShowPosition"));
}

// The fake's HWND member of a SlideShowWindow argument.
HWND WindowOf(IDispatch* showWindow) {
    // Automation passes the handle as a 32-bit integer, which is enough because window handles use
    // no more bits even in a 64-bit process.
    const auto value = IntMember(showWindow, L"HWND");
    return value ? WindowFromAutomation(*value) : nullptr;
}

TEST(FakeShowEventsTest, AdvisedSinksHearTheShow) {
    // Multithreaded, so that events come in while the test's thread is busy polling. In a
    // single-threaded apartment they would wait until that thread handled messages.
    ScopedCoInit com(COINIT_MULTITHREADED);
    ASSERT_TRUE(com.ok()) << "the test's thread is in another apartment";
    FakeShowOptions o = ModelShow();
    o.hidden = false;
    o.slides = 5;
    o.start = 2;
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    ASSERT_TRUE(show) << Narrow(error);
    ShowObjects s = Walk(*show);
    ASSERT_TRUE(s);
    HRESULT hr = S_OK;
    ComPtr<IConnectionPoint> point = EventsOf(s.application.get(), &hr);
    ASSERT_TRUE(point) << std::hex << hr;
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(iid == kFakeEApplicationIid);

    auto first = ComPtr<RecordingSink>::Attach(new RecordingSink());
    DWORD firstCookie = 0;
    // The cookie is the key to this one connection and is needed to end it with Unadvise.
    ASSERT_EQ(point->Advise(first.get(), &firstCookie), S_OK);
    EXPECT_NE(firstCookie, 0u);
    EXPECT_TRUE(show->WaitForSinks(1, 5s));
    // The show already runs: the sink hears that it began.
    ASSERT_TRUE(first->WaitForCalls(1));
    {
        const auto calls = first->Calls();
        EXPECT_EQ(calls[0].id, kFakeSlideShowBegin);
        EXPECT_EQ(calls[0].flags, DISPATCH_METHOD);
        EXPECT_EQ(calls[0].arguments, 1u);
        ASSERT_EQ(calls[0].type, VT_DISPATCH);
        EXPECT_EQ(WindowOf(calls[0].argument.get()), show->Window());
    }

    // Page Down: OnNext before the change, then NextSlide; GotoSlide: NextSlide
    // only; Page Up: OnPrevious, NextSlide; Page Up on slide 1: OnPrevious.
    // Blanking sends nothing, nor does a page key that brings the slide back
    // from it, nor a GotoSlide to the slide shown: each such step is followed
    // by one that sends, and the whole sequence is compared.
    struct Action {
        const char* what;
        std::function<void()> run;
        std::vector<DISPID> events;
    };
    // The show starts on slide 2 of 5 and goes to 3, 5, 4, back up to 5, then 1, and stays there.
    // The rows depend on each other, so a changed row changes the start of the next.
    const Action actions[] = {
        {"Page Down",
         [&] { show->PostKey(VK_NEXT); },
         {kFakeSlideShowOnNext, kFakeSlideShowNextSlide}},
        {"GotoSlide", [&] { EXPECT_TRUE(show->GotoSlide(5)); }, {kFakeSlideShowNextSlide}},
        {"Page Up",
         [&] { show->PostKey(VK_PRIOR); },
         {kFakeSlideShowOnPrevious, kFakeSlideShowNextSlide}},
        {"B, Page Up back from black, Page Down",
         [&] {
             show->PostKey('B');
             show->PostKey(VK_PRIOR);
             show->PostKey(VK_NEXT);
         },
         {kFakeSlideShowOnNext, kFakeSlideShowNextSlide}},
        {"GotoSlide to the slide shown, GotoSlide 1",
         [&] {
             EXPECT_TRUE(show->GotoSlide(5));
             EXPECT_TRUE(show->GotoSlide(1));
         },
         {kFakeSlideShowNextSlide}},
        {"Page Up on the first slide",
         [&] { show->PostKey(VK_PRIOR); },
         {kFakeSlideShowOnPrevious}},
    };
    // Grows with each action and is compared as a whole, so a stray event from an earlier step
    // still fails a later comparison.
    std::vector<DISPID> expected = {kFakeSlideShowBegin};
    for (const Action& a : actions) {
        SCOPED_TRACE(a.what);
        a.run();
        expected.insert(expected.end(), a.events.begin(), a.events.end());
        EXPECT_TRUE(first->WaitForCalls(expected.size()));
        EXPECT_EQ(first->Ids(), expected);
    }
    EXPECT_EQ(show->Slide(), 1);
    // The fake's own log must agree with what arrived, so an event lost on the way could be told
    // from one that was not sent.
    EXPECT_EQ(show->Events(), expected) << "the read log's events";
    // The NextSlide argument is the show window, now on slide 1.
    {
        const auto calls = first->Calls();
        // The last action sent just OnPrevious, so the call before it is the NextSlide from
        // GotoSlide(1). Its argument is a live object, and the view asked now reports the current
        // position.
        const RecordingSink::Call& last = calls[calls.size() - 2];
        ASSERT_EQ(last.id, kFakeSlideShowNextSlide);
        ComPtr<IDispatch> view = GetDispatchProperty(last.argument.get(), L"View");
        EXPECT_EQ(IntMember(view.get(), L"CurrentShowPosition"), 1);
    }

    // A second sink: its own SlideShowBegin, and the first hears nothing new.
    // (Sinks are called in the order they came, so a call meant for the
    // second alone would have reached the first before.)
    auto second = ComPtr<RecordingSink>::Attach(new RecordingSink());
    DWORD secondCookie = 0;
    ASSERT_EQ(point->Advise(second.get(), &secondCookie), S_OK);
    EXPECT_NE(secondCookie, firstCookie);
    EXPECT_TRUE(show->WaitForSinks(2, 5s));
    ASSERT_TRUE(second->WaitForCalls(1));
    EXPECT_EQ(second->Ids(), std::vector<DISPID>{kFakeSlideShowBegin});
    EXPECT_EQ(first->Ids(), expected);

    // Unadvised, the first hears no more; the second does.
    ASSERT_EQ(point->Unadvise(firstCookie), S_OK);
    EXPECT_TRUE(show->WaitForSinks(1, 5s));
    EXPECT_EQ(show->Sinks(), 1u);
    // A cookie is good for one Unadvise; the second try must be refused and must not remove the
    // other sink.
    EXPECT_EQ(point->Unadvise(firstCookie), CONNECT_E_NOCONNECTION);
    show->PostKey(VK_NEXT);
    // Three calls: the Begin it got on connecting, then the two from this Page Down.
    ASSERT_TRUE(second->WaitForCalls(3));
    EXPECT_EQ(first->Ids(), expected);
    EXPECT_EQ(second->Ids(), (std::vector<DISPID>{kFakeSlideShowBegin, kFakeSlideShowOnNext,
                                                  kFakeSlideShowNextSlide}));

    // The end: SlideShowEnd with the presentation, before the program goes.
    s = ShowObjects{};
    point.reset();
    EXPECT_TRUE(show->End());
    const auto calls = second->Calls();
    // SlideShowEnd is the fourth. The sink lives in the test's process, so its record can be read
    // after the fake has gone.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back().id, kFakeSlideShowEnd);
    EXPECT_EQ(calls.back().type, VT_DISPATCH);
    EXPECT_EQ(show->Events().back(), kFakeSlideShowEnd);
}

// Escape: the sink hears SlideShowEnd before the program goes.
TEST(FakeShowEventsTest, ShowEndingOnEscapeTellsTheSinkFirst) {
    ScopedCoInit com(COINIT_MULTITHREADED);
    ASSERT_TRUE(com.ok());
    FakeShowOptions o = ModelShow();
    o.hidden = false;
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    ShowObjects s = Walk(*show);
    ASSERT_TRUE(s);
    ComPtr<IConnectionPoint> point = EventsOf(s.application.get());
    ASSERT_TRUE(point);
    auto sink = ComPtr<RecordingSink>::Attach(new RecordingSink());
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    ASSERT_TRUE(sink->WaitForCalls(1));
    s = ShowObjects{};
    point.reset();
    show->PostKey(VK_ESCAPE);
    ASSERT_TRUE(show->WaitForExit(10s));
    EXPECT_EQ(show->Process().ExitCode(), std::optional<DWORD>(0));
    // Read without a further wait: the event has to be delivered before the process exits, and the
    // exit has been seen.
    EXPECT_EQ(sink->Ids(), (std::vector<DISPID>{kFakeSlideShowBegin, kFakeSlideShowEnd}));
    // The argument was the presentation.
    EXPECT_EQ(sink->Calls().back().type, VT_DISPATCH);
}

// silentEvents: sinks are taken and counted but never called.
TEST(FakeShowEventsTest, SilentEventsCallNoSink) {
    ScopedCoInit com(COINIT_MULTITHREADED);
    ASSERT_TRUE(com.ok());
    FakeShowOptions o = ModelShow();
    o.hidden = false;
    o.silentEvents = true;
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    ShowObjects s = Walk(*show);
    ASSERT_TRUE(s);
    ComPtr<IConnectionPoint> point = EventsOf(s.application.get());
    ASSERT_TRUE(point);
    auto sink = ComPtr<RecordingSink>::Attach(new RecordingSink());
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    EXPECT_TRUE(show->WaitForSinks(1, 5s));
    show->PostKey(VK_NEXT);
    ASSERT_TRUE(show->WaitForSlide(2, 5s));
    EXPECT_TRUE(show->GotoSlide(5));
    // The page key and GotoSlide above would each have caused events by now, so empty lists after
    // this point mean that none were sent.
    Settle(s.view.get());
    EXPECT_TRUE(sink->Ids().empty());
    EXPECT_TRUE(show->Events().empty());
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    // Connecting and disconnecting are still counted, so the sink count has to fall back to zero.
    EXPECT_TRUE(show->WaitForSinks(0, 5s));
    s = ShowObjects{};
    point.reset();
    EXPECT_TRUE(show->End());
}

// Kill: abrupt, and the registration it could not undo is removed.
TEST(FakeShowTest, KillEndsAbruptlyAndRemovesTheRegistration) {
    // A ProgID of its own, so the check that it is gone cannot be upset by another registration.
    const wchar_t* progId = L"TptSupport.Killed";
    FakeShowOptions o;
    o.progId = progId;
    o.hidden = true;
    auto show = FakeShow::Start(o);
    ASSERT_TRUE(show);
    EXPECT_TRUE(ProgIdRegistered(progId));
    show->Kill();
    // Kill has to return after both the process and its registration are gone, since neither is
    // waited for here.
    EXPECT_FALSE(show->Running());
    EXPECT_EQ(show->Process().ExitCode(), std::optional<DWORD>(1));
    EXPECT_FALSE(ProgIdRegistered(progId));
    // Calling End after Kill is allowed and reports that the show did not end by itself.
    EXPECT_FALSE(show->End());
}

}  // namespace
}  // namespace tpt::test
