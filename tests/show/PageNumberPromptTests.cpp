// The page-number prompt driven with real messages from timer steps that run
// inside the prompt's own message loop.

#include "tool/show/PageNumberPrompt.h"

#include "support/DpiAwareness.h"
#include "support/PagePrompt.h"
#include "support/TestWindows.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tpt {
namespace {

constexpr const wchar_t* kPromptClass = test::kPagePromptClass;
constexpr wchar_t kPromptText[] = L"当前幻灯片是第几页？（COM 读不到页码时用它校正）";
// A script runs at most one step per tick, so this sets its pace: the longest script here has four
// steps and needs about 240 ms, far below the watchdog's 20 s.
constexpr UINT kStepMs = 60;
constexpr UINT kWatchdogMs = 20000;

using PromptControls = test::PagePromptControls;

using Step = std::function<void(const PromptControls&)>;

// Steps of one open prompt, one per timer tick. Posted messages of a step are
// handled before the next tick (timer messages come last).
struct Script {
    std::vector<Step> steps;
    // Moved on before the step is called, so it counts steps begun, including one that throws or
    // closes the prompt. RunPrompt compares it with the number of steps at the end.
    size_t next = 0;
    // Null until a tick finds the window. It stays null if the prompt never opens, and the checks
    // after the prompt allow for that.
    HWND dialog = nullptr;
    bool busy = false;  // a step runs (maybe a nested prompt): no further step meanwhile
};

// Keyed by timer id, because a timer callback without a window gets nothing else that tells
// scripts apart. The values point to locals of RunPrompt, so an entry must be gone before that
// call returns. Callbacks run on the thread that pumps messages, so no lock is needed.
std::map<UINT_PTR, Script*> g_scripts;
// Prompt windows already claimed by a script. While it is empty, the next RunPrompt is the
// outermost one and owns the watchdog.
std::vector<HWND> g_openDialogs;
bool g_watchdogFired = false;

// Finds a prompt window that no script has claimed yet, or null. Walking all top-level windows of
// the class, instead of taking the first, keeps a nested script from driving the prompt around it.
HWND NewPromptWindow() {
    HWND found = nullptr;
    for (HWND w = ::FindWindowExW(nullptr, nullptr, kPromptClass, nullptr); w;
         w = ::FindWindowExW(nullptr, w, kPromptClass, nullptr)) {
        bool known = false;
        for (HWND open : g_openDialogs)
            known |= open == w;
        if (!known)
            found = w;
    }
    return found;
}

// Runs inside the prompt's own message loop, since that loop dispatches the timer message. The
// tick that first finds the window also runs the first step. The tick after the last step, if the
// prompt is still open then, retires the timer.
void CALLBACK StepTimer(HWND, UINT, UINT_PTR id, DWORD) noexcept {
    auto it = g_scripts.find(id);
    if (it == g_scripts.end())
        return;
    Script* script = it->second;
    // A step that pumps messages lets further ticks in; without this check the following step
    // would start in the middle of the current one.
    if (script->busy)
        return;
    if (!script->dialog) {
        script->dialog = NewPromptWindow();
        if (!script->dialog)
            return;  // not open yet: next tick
        g_openDialogs.push_back(script->dialog);
    }
    if (script->next >= script->steps.size()) {
        ::KillTimer(nullptr, id);
        g_scripts.erase(it);
        return;
    }
    script->busy = true;
    // The callback is noexcept and is called from the system's dispatch, so an escaping exception
    // would end the whole test program. It becomes a test failure instead, and the later steps
    // still run to close the prompt.
    try {
        script->steps[script->next++](test::PagePromptControlsOf(script->dialog));
    } catch (...) {
        ADD_FAILURE() << "a step threw";
    }
    script->busy = false;
}

// Gets a hanging test out of the prompt: the quit message ends the prompt's loop, so
// PromptPageNumber returns and RunPrompt can report the failure.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) noexcept {
    ::KillTimer(nullptr, id);
    g_watchdogFired = true;
    ::PostQuitMessage(0x7D0C);
}

// Opens the prompt with initial text and runs the steps inside its loop.
bool RunPrompt(wchar_t* buffer, int capacity, std::vector<Step> steps) {
    Script script{std::move(steps)};
    UINT_PTR timer = ::SetTimer(nullptr, 0, kStepMs, StepTimer);
    // Registering after SetTimer loses no tick: the timer message is not dispatched before the
    // prompt starts to pump messages.
    g_scripts[timer] = &script;
    bool outermost = g_openDialogs.empty();
    // A nested run sets no watchdog of its own; the outermost one covers it.
    UINT_PTR watchdog = outermost ? ::SetTimer(nullptr, 0, kWatchdogMs, Watchdog) : 0;
    bool accepted = PromptPageNumber(kPromptText, buffer, capacity);
    // The entry is still there when the prompt closed before the tick that would have retired it,
    // as after a final click on OK. If StepTimer has already erased it, the timer is dead and must
    // not be killed again.
    if (g_scripts.erase(timer))
        ::KillTimer(nullptr, timer);
    std::erase(g_openDialogs, script.dialog);
    if (watchdog) {
        ::KillTimer(nullptr, watchdog);
        // The prompt passes a quit message on to its caller. It has to be taken out of the queue
        // here, or the next prompt would end as soon as it opened; the flag is cleared for the
        // same reason, so that one hang is reported once.
        if (g_watchdogFired) {
            g_watchdogFired = false;
            MSG msg;
            ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
            ADD_FAILURE() << "the prompt did not close";
        }
    }
    // Catches a prompt that closed early and one that never opened; in both cases the remaining
    // checks of the steps would be skipped silently.
    EXPECT_EQ(script.next, script.steps.size()) << "the prompt closed before every step ran";
    EXPECT_FALSE(::IsWindow(script.dialog));
    return accepted;
}

// The click is posted, not sent, so the step returns first and the prompt closes from its own loop
// rather than underneath the running step.
Step Click(HWND PromptControls::*button) {
    return [button](const PromptControls& c) { ::PostMessageW(c.*button, BM_CLICK, 0, 0); };
}

// Keeps the pointer, not a copy of the text, so the string must live until the step has run. The
// callers pass literals.
Step SetText(const wchar_t* text) {
    return [text](const PromptControls& c) {
        ::SetWindowTextW(c.edit, text);
        // The change notification is not a command.
        EXPECT_TRUE(::IsWindow(c.window));
    };
}

std::wstring Text(HWND window) {
    return test::WindowTitle(window);
}

TEST(PageNumberPromptTest, OpensFocusedWithTheTextSelectedAndReturnsTheConfirmedText) {
    wchar_t buffer[16] = L"3";
    bool accepted = RunPrompt(
        buffer, 16,
        {[](const PromptControls& c) {
             // A failed ASSERT leaves just this step. The following steps still run and close the
             // prompt.
             ASSERT_TRUE(c.label && c.edit && c.ok && c.cancel);
             EXPECT_EQ(test::WindowClass(c.window), kPromptClass);
             EXPECT_EQ(Text(c.window), L"校正页码");
             EXPECT_EQ(Text(c.label), kPromptText);
             EXPECT_EQ(Text(c.edit), L"3");
             EXPECT_EQ(Text(c.ok), L"确定");
             EXPECT_EQ(Text(c.cancel), L"取消");
             EXPECT_EQ(::GetFocus(), c.edit);
             // Neither value is a right answer, so a message that fills in nothing fails the
             // checks. The text "3" fully selected gives 0 and 1.
             DWORD start = 99, end = 99;
             ::SendMessageW(c.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
             EXPECT_EQ(start, 0u);
             EXPECT_EQ(end, 1u);
             auto editStyle = ::GetWindowLongPtrW(c.edit, GWL_STYLE);
             EXPECT_TRUE(editStyle & ES_NUMBER);
             EXPECT_TRUE(editStyle & ES_AUTOHSCROLL);
             EXPECT_TRUE(::GetWindowLongPtrW(c.edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
             EXPECT_EQ(::GetWindowLongPtrW(c.ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
             auto style = ::GetWindowLongPtrW(c.window, GWL_STYLE);
             // WS_CAPTION consists of two bits, so the masked value is compared as a whole; a test
             // for non-zero would pass with one of them.
             EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU),
                       WS_POPUP | WS_CAPTION | WS_SYSMENU);
             auto exStyle = ::GetWindowLongPtrW(c.window, GWL_EXSTYLE);
             EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
             EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
             EXPECT_EQ(::GetWindow(c.window, GW_OWNER), nullptr);
             // At least 356 x 140, centred on the primary monitor's work area,
             // and never so small that the frame cuts the buttons off.
             RECT work{}, rect{};
             ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
             ::GetWindowRect(c.window, &rect);
             EXPECT_GE(rect.right - rect.left, 356);
             EXPECT_GE(rect.bottom - rect.top, 140);
             // The division drops a half pixel, and the expected value must round the same way. A
             // work area from 0 to 1920 and a width of 356 give 0 + (1920 - 356) / 2 = 782.
             EXPECT_EQ(rect.left,
                       work.left + (work.right - work.left - (rect.right - rect.left)) / 2);
             EXPECT_EQ(rect.top,
                       work.top + (work.bottom - work.top - (rect.bottom - rect.top)) / 2);
             RECT client{};
             ::GetClientRect(c.window, &client);
             EXPECT_GE(client.right, 334) << "the buttons end at x 334";
             EXPECT_GE(client.bottom, 122) << "the buttons end at y 122";
         },
         SetText(L"12"), Click(&PromptControls::ok)});
    EXPECT_TRUE(accepted);
    EXPECT_STREQ(buffer, L"12");
}

// The program is per-monitor DPI aware; the prompt's layout is in 96-DPI
// pixels, so the prompt and its controls are made DPI-unaware.
TEST(PageNumberPromptTest, IsMadeDpiUnawareInAPerMonitorAwareProgram) {
    test::PerMonitorAwareThread perMonitor;
    if (!perMonitor.Ok())
        GTEST_SKIP() << "this system has no per-thread DPI awareness";
    wchar_t buffer[16] = L"3";
    bool accepted = RunPrompt(buffer, 16,
                              {[](const PromptControls& c) {
                                   for (HWND w : {c.window, c.label, c.edit, c.ok, c.cancel})
                                       EXPECT_TRUE(test::IsDpiUnawareWindow(w));
                               },
                               Click(&PromptControls::cancel)});
    EXPECT_FALSE(accepted);
}

TEST(PageNumberPromptTest, TypedDigitReplacesTheSelectionAndLettersAreRefused) {
    wchar_t buffer[16] = L"15";
    bool accepted = RunPrompt(buffer, 16,
                              {[](const PromptControls& c) {
                                   ::SendMessageW(c.edit, WM_CHAR, L'7', 1);
                                   // The opening selection covers all of "15", so the digit
                                   // replaces both characters; with the caret merely at the end
                                   // the text would be "157".
                                   EXPECT_EQ(Text(c.edit), L"7");
                                   ::SendMessageW(c.edit, WM_CHAR, L'a', 1);
                                   ::SendMessageW(c.edit, WM_CHAR, L'-', 1);
                                   EXPECT_EQ(Text(c.edit), L"7");
                               },
                               Click(&PromptControls::ok)});
    EXPECT_TRUE(accepted);
    EXPECT_STREQ(buffer, L"7");
}

TEST(PageNumberPromptTest, ConfirmedTextIsCutToTheCapacity) {
    struct Case {
        const wchar_t* typed;
        int capacity;
        // The capacity includes the terminator: "123456" with 4 keeps three characters, and "9"
        // with 1 leaves room for the terminator alone. Confirming an empty field is still accepted
        // and replaces the old "4".
        const wchar_t* expected;
    } cases[] = {{L"", 16, L""}, {L"123456", 4, L"123"}, {L"9", 1, L""}};
    for (const auto& c : cases) {
        wchar_t buffer[16] = L"4";
        // With capacity 16 this points one past the array, which is why it is written and read
        // only for smaller capacities. With capacity 1 it replaces the terminator of "4", so the
        // prompt is given "4#", ended by the zeros behind it.
        wchar_t* guard = buffer + c.capacity;  // first character the prompt may not touch
        if (c.capacity < 16)
            *guard = L'#';
        bool accepted =
            RunPrompt(buffer, c.capacity, {SetText(c.typed), Click(&PromptControls::ok)});
        EXPECT_TRUE(accepted);
        EXPECT_STREQ(buffer, c.expected);
        if (c.capacity < 16) {
            EXPECT_EQ(*guard, L'#');
        }
    }
}

TEST(PageNumberPromptTest, CancelCloseAndKeysLeaveTheBufferAlone) {
    struct Case {
        const char* what;
        Step close;
    } cases[] = {
        {"取消", Click(&PromptControls::cancel)},
        {"WM_CLOSE", [](const PromptControls& c) { ::PostMessageW(c.window, WM_CLOSE, 0, 0); }},
        {"close box / Alt+F4",
         [](const PromptControls& c) { ::PostMessageW(c.window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        wchar_t buffer[16] = L"5";
        // The field is changed to 77 first, so a way of closing that copied the text would show in
        // the buffer. The keys are posted to pass through the message loop, where dialog key
        // handling would take place.
        bool accepted = RunPrompt(buffer, 16,
                                  {SetText(L"77"),
                                   [](const PromptControls& p) {
                                       // Enter and Escape have no dialog meaning here.
                                       for (WPARAM key : {VK_RETURN, VK_ESCAPE, VK_TAB}) {
                                           ::PostMessageW(p.edit, WM_KEYDOWN, key, 1);
                                           ::PostMessageW(p.edit, WM_KEYUP, key, 0xC0000001);
                                       }
                                   },
                                   [](const PromptControls& p) {
                                       // This step comes a tick later, when the posted keys have
                                       // been handled, so the window still being there shows that
                                       // none of them closed it.
                                       EXPECT_TRUE(::IsWindow(p.window));
                                       ::PostMessageW(p.edit, WM_KILLFOCUS, 0, 0);
                                       ::PostMessageW(p.edit, WM_SETFOCUS, 0, 0);
                                   },
                                   c.close});
        EXPECT_FALSE(accepted) << c.what;
        EXPECT_STREQ(buffer, L"5") << c.what;
    }
}

TEST(PageNumberPromptTest, QuitMessageEndsThePromptAndIsPassedOn) {
    wchar_t buffer[16] = L"6";
    bool accepted = RunPrompt(
        buffer, 16, {SetText(L"9"), [](const PromptControls&) { ::PostQuitMessage(42); }});
    EXPECT_FALSE(accepted);
    EXPECT_STREQ(buffer, L"6");
    EXPECT_EQ(::FindWindowW(kPromptClass, nullptr), nullptr);
    MSG msg;
    // Removing the message is part of the test's duty too: left in the queue, it would end the
    // next test's prompt.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 42u);
}

// A second click on a page label while the prompt is open: no second prompt
// and no loop inside the first; the first goes on and takes its number.
TEST(PageNumberPromptTest, ASecondPromptWhileOneIsOpenOpensNone) {
    wchar_t outer[16] = L"2";
    wchar_t inner[16] = L"8";
    // Starts as true so that the check for false proves the inner call returned a refusal.
    bool innerAccepted = true;
    bool accepted =
        RunPrompt(outer, 16,
                  {[&](const PromptControls& c) {
                       EXPECT_TRUE(PageNumberPromptOpen());
                       innerAccepted = PromptPageNumber(kPromptText, inner, 16);
                       EXPECT_TRUE(::IsWindow(c.window));
                       // Looks at the windows after this one in the search order; the check that
                       // the first match is this same window covers those before it. Together they
                       // leave exactly one prompt.
                       EXPECT_EQ(::FindWindowExW(nullptr, c.window, kPromptClass, nullptr), nullptr)
                           << "a second prompt window";
                       EXPECT_EQ(::FindWindowW(kPromptClass, nullptr), c.window);
                   },
                   SetText(L"21"), Click(&PromptControls::ok)});
    EXPECT_FALSE(innerAccepted);
    EXPECT_STREQ(inner, L"8");
    EXPECT_TRUE(accepted);
    EXPECT_STREQ(outer, L"21");
    EXPECT_FALSE(PageNumberPromptOpen());
}

// The show the prompt was opened for is over: it closes as not confirmed,
// whatever was typed, and the next prompt opens again.
TEST(PageNumberPromptTest, ClosedFromOutsideItIsNotConfirmed) {
    wchar_t buffer[16] = L"4";
    bool accepted = RunPrompt(buffer, 16, {SetText(L"17"), [](const PromptControls&) {
                                               ClosePageNumberPrompt();
                                               // Already false within the step, although the
                                               // prompt's loop has not returned to RunPrompt yet.
                                               EXPECT_FALSE(PageNumberPromptOpen());
                                           }});
    EXPECT_FALSE(accepted);
    EXPECT_STREQ(buffer, L"4");
    ClosePageNumberPrompt();  // none open: nothing to do
    EXPECT_TRUE(RunPrompt(buffer, 16, {SetText(L"5"), Click(&PromptControls::ok)}));
    EXPECT_STREQ(buffer, L"5");
}

TEST(PageNumberPromptTest, NoBufferNoPrompt) {
    // Called without RunPrompt, because a refused call runs no message loop in which steps could
    // be driven.
    EXPECT_FALSE(PromptPageNumber(kPromptText, nullptr, 16));
    wchar_t buffer[4] = L"1";
    EXPECT_FALSE(PromptPageNumber(kPromptText, buffer, 0));
    EXPECT_STREQ(buffer, L"1");
    EXPECT_EQ(::FindWindowW(kPromptClass, nullptr), nullptr);
}

}  // namespace
}  // namespace tpt
