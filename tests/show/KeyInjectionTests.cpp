// Page keys and Escape delivered to the fake show window in both key modes,
// with a window of the test in the foreground beforehand.

#include "tool/show/KeyInjection.h"

#include "common/Settings.h"
#include "common/WinHandles.h"
#include "common/WindowThunk.h"
#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace tpt {
namespace {

using test::FakeKey;
using test::FakeShow;
using test::FakeShowOptions;

// Bit 24 of a key message's lParam marks an extended key, such as Page Up and Page Down of the
// separate block.
constexpr uint32_t kExtended = 1u << 24;
// Bits 30 and 31, the previous key state and the transition state, are both set in a WM_KEYUP.
constexpr uint32_t kUpBits = 0xC0000000u;
// How long the probe must stay in front without a break before its foreground is relied on.
constexpr auto kForegroundSettles = 300ms;

// Which window is in front, for a failure's message.
std::string ForegroundText() {
    // The foreground may be nobody's while a change is under way, so a null window is reported as
    // "none".
    HWND front = ::GetForegroundWindow();
    wchar_t title[128] = L"";
    if (front)
        ::GetWindowTextW(front, title, 128);
    std::string text = "foreground: ";
    text.append(front ? test::Narrow(title) : std::string("none"));
    return text;
}

// A window of the test that takes the foreground and records the keys it gets.
class ProbeWindow {
  public:
    // Each test builds its own probe, so from the second on the registration fails because the
    // class exists already. The result is not checked, since the window can be created from the
    // class registered earlier.
    ProbeWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = WindowThunk<ProbeWindow>;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TptKeyProbe";
        ::RegisterClassExW(&wc);
        window_.reset(::CreateWindowExW(0, L"TptKeyProbe", L"probe", WS_POPUP | WS_VISIBLE, 100,
                                        100, 200, 100, nullptr, nullptr, wc.hInstance, this));
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;
    HWND get() const { return window_.get(); }
    const std::vector<WPARAM>& KeysDown() const { return keysDown_; }
    // The test's own window: a plain foreground request, repeated until it has
    // held for a while. Under X a focus change that is still on its way (the
    // show's own activation at its start, an earlier request of the test) can
    // take the foreground back after it first reads as ours, and the keys sent
    // next would then be lost with it.
    bool MakeForeground() {
        // Losing the foreground restarts the full wait. If the probe is in front from 0 to 200 ms
        // and again from 250 ms, the wait ends at 550 ms at the earliest, not at 300.
        auto heldSince = std::chrono::steady_clock::now();
        bool held = false;
        // Messages are pumped while waiting because the probe belongs to this thread and has to
        // handle its own activation.
        return test::PumpUntil(
            [&] {
                auto now = std::chrono::steady_clock::now();
                if (::GetForegroundWindow() != get()) {
                    held = false;
                    ::SetForegroundWindow(get());
                    return false;
                }
                if (!held) {
                    held = true;
                    heldSince = now;
                }
                return now - heldSince >= kForegroundSettles;
            },
            10s);
    }
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
        if (message == WM_KEYDOWN) {
            // WindowProc is noexcept, so a failed allocation must be caught here or it would end
            // the whole test program. The key then goes unrecorded.
            try {
                keysDown_.push_back(wParam);
            } catch (...) {
            }
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    void AttachWindow(HWND) noexcept {}
    void DetachWindow() noexcept {}

  private:
    UniqueWindow window_;
    std::vector<WPARAM> keysDown_;
};

// Keeps key presses and releases only, in the order received, so other recorded messages cannot
// shift the indexes the tests use: 0 and 1 are the first key, 2 and 3 the second, and 4 the press
// of the third.
std::vector<FakeKey> KeyMessages(const FakeShow& show) {
    std::vector<FakeKey> keys;
    for (auto& key : show.Keys()) {
        if (key.message == "WM_KEYDOWN" || key.message == "WM_KEYUP")
            keys.push_back(key);
    }
    return keys;
}

class KeyInjectionTest : public testing::Test {
  protected:
    // The show is started before the probe asks for the foreground, as its own activation would
    // otherwise push the probe back.
    void SetUp() override {
        FakeShowOptions options;
        options.progId = L"PowerPoint.Application";
        std::wstring error;
        show_ = FakeShow::Start(options, &error);
        ASSERT_TRUE(show_) << test::Narrow(error);
        ASSERT_TRUE(probe_.MakeForeground()) << "the test window cannot take the foreground";
    }
    void TearDown() override { show_.reset(); }

    // Here n is the total since the show started, not the number of new messages: 2 after one page
    // key, 4 after two.
    bool WaitForKeyMessages(size_t n) {
        return test::PumpUntil([&] { return KeyMessages(*show_).size() >= n; }, 5s);
    }

    ProbeWindow probe_;
    std::unique_ptr<FakeShow> show_;
};

// Posting must leave the probe in front throughout, and the fake reports for each key whether it
// had the foreground at that moment.
TEST_F(KeyInjectionTest, PostedKeysReachTheShowWithoutForegroundChange) {
    UINT scan = ::MapVirtualKeyW(VK_NEXT, MAPVK_VK_TO_VSC);
    ASSERT_NE(scan, 0u);
    ASSERT_TRUE(SendPageKey(show_->Window(), true, KeyModePostMessage));
    ASSERT_TRUE(WaitForKeyMessages(2));
    auto keys = KeyMessages(*show_);
    EXPECT_EQ(keys[0].message, "WM_KEYDOWN");
    EXPECT_EQ(keys[0].vk, static_cast<unsigned>(VK_NEXT));
    // Compared whole, so a repeat count or an extended bit would fail the test. With a scan code
    // of 0x51 the press carries 0x00510000 and the release 0xC0510000.
    EXPECT_EQ(keys[0].lParam, scan << 16);
    EXPECT_EQ(keys[1].message, "WM_KEYUP");
    EXPECT_EQ(keys[1].vk, static_cast<unsigned>(VK_NEXT));
    EXPECT_EQ(keys[1].lParam, (scan << 16) | kUpBits);
    EXPECT_FALSE(keys[0].foreground);
    EXPECT_FALSE(keys[1].foreground);
    EXPECT_EQ(::GetForegroundWindow(), probe_.get());
    // The keys being recorded does not mean the page has turned yet, so the slide number is waited
    // for separately.
    EXPECT_TRUE(test::WaitUntil([&] { return show_->Slide() == 2; }, 5s));

    ASSERT_TRUE(SendPageKey(show_->Window(), false, KeyModePostMessage));
    ASSERT_TRUE(WaitForKeyMessages(4));
    keys = KeyMessages(*show_);
    EXPECT_EQ(keys[2].vk, static_cast<unsigned>(VK_PRIOR));
    EXPECT_EQ(keys[2].lParam, ::MapVirtualKeyW(VK_PRIOR, MAPVK_VK_TO_VSC) << 16);
    EXPECT_TRUE(test::WaitUntil([&] { return show_->Slide() == 1; }, 5s));

    ASSERT_TRUE(SendEscapeKey(show_->Window(), KeyModePostMessage));
    ASSERT_TRUE(show_->WaitForExit(10s)) << "Escape did not end the show";
    keys = KeyMessages(*show_);
    // Five are enough: the show may end on the Escape press, before the release is recorded.
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(keys[4].vk, static_cast<unsigned>(VK_ESCAPE));
    EXPECT_EQ(keys[4].lParam, ::MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC) << 16);
    EXPECT_EQ(::GetForegroundWindow(), probe_.get());
    // The fake cleaned its registration on the way out.
    EXPECT_TRUE(show_->End());
    EXPECT_FALSE(test::ProgIdRegistered(L"PowerPoint.Application"));
}

class SynthesisedKeyTest : public KeyInjectionTest, public testing::WithParamInterface<int> {};

// Unlike posted keys, synthesised input goes to whichever window is in front, so the show must
// have been activated before the keys go out.
TEST_P(SynthesisedKeyTest, ActivatesTheShowAndInjectsInput) {
    const int keyMode = GetParam();
    ASSERT_TRUE(SendPageKey(show_->Window(), true, keyMode)) << ForegroundText();
    ASSERT_TRUE(WaitForKeyMessages(2)) << ForegroundText();
    EXPECT_EQ(::GetForegroundWindow(), show_->Window());
    auto keys = KeyMessages(*show_);
    std::printf("synthesised Page Down: down lParam 0x%08X, up lParam 0x%08X\n", keys[0].lParam,
                keys[1].lParam);
    EXPECT_EQ(keys[0].message, "WM_KEYDOWN");
    EXPECT_EQ(keys[0].vk, static_cast<unsigned>(VK_NEXT));
    EXPECT_TRUE(keys[0].foreground);
    // Synthesised input gets its lParam from the system, so single fields are compared here and
    // not the whole value.
    EXPECT_EQ(keys[0].lParam & kExtended, kExtended);
    EXPECT_EQ(keys[0].lParam & 0xFFFFu, 1u);  // repeat count
    EXPECT_EQ(keys[1].message, "WM_KEYUP");
    EXPECT_EQ(keys[1].vk, static_cast<unsigned>(VK_NEXT));
    EXPECT_EQ(keys[1].lParam & (kExtended | kUpBits), kExtended | kUpBits);
    EXPECT_TRUE(test::WaitUntil([&] { return show_->Slide() == 2; }, 5s));

    // Page Up from another foreground window.
    ASSERT_TRUE(probe_.MakeForeground());
    // The probe is in front again, so this key needs an activation of its own and cannot profit
    // from the one before.
    ASSERT_TRUE(SendPageKey(show_->Window(), false, keyMode)) << ForegroundText();
    ASSERT_TRUE(WaitForKeyMessages(4)) << ForegroundText();
    keys = KeyMessages(*show_);
    EXPECT_EQ(keys[2].vk, static_cast<unsigned>(VK_PRIOR));
    EXPECT_TRUE(keys[2].foreground);
    EXPECT_EQ(keys[2].lParam & kExtended, kExtended);
    EXPECT_TRUE(test::WaitUntil([&] { return show_->Slide() == 1; }, 5s));
    // The probe had the foreground before both page keys, so keys sent before the change had taken
    // effect would show up here.
    EXPECT_TRUE(probe_.KeysDown().empty()) << "a key went to the window that had the foreground";

    ASSERT_TRUE(probe_.MakeForeground());
    ASSERT_TRUE(SendEscapeKey(show_->Window(), keyMode)) << ForegroundText();
    ASSERT_TRUE(show_->WaitForExit(10s)) << "Escape did not end the show";
    keys = KeyMessages(*show_);
    ASSERT_GE(keys.size(), 5u);
    std::printf("synthesised Escape: down lParam 0x%08X\n", keys[4].lParam);
    EXPECT_EQ(keys[4].vk, static_cast<unsigned>(VK_ESCAPE));
    EXPECT_TRUE(keys[4].foreground);
    // Escape is not an extended key, so the flag set for the page keys must be absent.
    EXPECT_EQ(keys[4].lParam & kExtended, 0u);
    EXPECT_TRUE(show_->End());
    EXPECT_FALSE(test::ProgIdRegistered(L"PowerPoint.Application"));
}

// The foreground belongs to another process here, not to the test. Windows restricts who may take
// it in that situation, which the probe's own window does not exercise.
TEST_F(KeyInjectionTest, ShowTakesTheForegroundFromAnotherProgram) {
    FakeShowOptions options;
    options.image = L"videoplayer.exe";
    options.rect = RECT{200, 200, 600, 500};
    std::wstring error;
    auto other = FakeShow::Start(options, &error);
    ASSERT_TRUE(other) << test::Narrow(error);
    ASSERT_TRUE(other->Raise({show_->Window()}));
    // Raising and activation may arrive late, so the key is sent only once the other program is
    // really in front.
    ASSERT_TRUE(test::WaitUntil([&] { return ::GetForegroundWindow() == other->Window(); }, 5s));

    ASSERT_TRUE(SendPageKey(show_->Window(), true, KeyModeSendInput)) << ForegroundText();
    ASSERT_TRUE(WaitForKeyMessages(2)) << ForegroundText();
    EXPECT_EQ(::GetForegroundWindow(), show_->Window());
    auto keys = KeyMessages(*show_);
    EXPECT_EQ(keys[0].vk, static_cast<unsigned>(VK_NEXT));
    EXPECT_TRUE(keys[0].foreground);
    // The other program had the foreground when the key was sent and must not have received any of
    // it.
    EXPECT_TRUE(KeyMessages(*other).empty());
    EXPECT_TRUE(test::WaitUntil([&] { return show_->Slide() == 2; }, 5s));
}

// 7 stands for a hand-edited settings file: anything but 1 synthesises input.
INSTANTIATE_TEST_SUITE_P(KeyModes, SynthesisedKeyTest, testing::Values(KeyModeSendInput, 7));

// A destroyed handle and a null one must be refused in both key modes, with nothing reaching the
// probe or the show.
TEST_F(KeyInjectionTest, DeadOrNullWindowGetsNothing) {
    HWND dead = ::CreateWindowExW(0, L"STATIC", L"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(dead);
    ::DestroyWindow(dead);
    ASSERT_FALSE(::IsWindow(dead));
    for (HWND window : {dead, static_cast<HWND>(nullptr)}) {
        for (int keyMode : {KeyModeSendInput, KeyModePostMessage}) {
            EXPECT_FALSE(SendPageKey(window, true, keyMode));
            EXPECT_FALSE(SendPageKey(window, false, keyMode));
            EXPECT_FALSE(SendEscapeKey(window, keyMode));
        }
    }
    // Input injected by mistake would reach the foreground window before this marker.
    INPUT marker[2]{};
    marker[0].type = marker[1].type = INPUT_KEYBOARD;
    marker[0].ki.wVk = marker[1].ki.wVk = VK_F24;
    marker[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // SendInput returns how many events were inserted, so 2 means that both the press and the
    // release went in.
    ASSERT_EQ(::SendInput(2, marker, sizeof(INPUT)), 2u);
    ASSERT_TRUE(test::PumpUntil([&] { return !probe_.KeysDown().empty(); }, 5s));
    // Input arrives in order, so once the marker is here any stray key would stand before it in
    // the list. Only the marker's press is expected, as the probe does not record releases.
    EXPECT_EQ(probe_.KeysDown(), std::vector<WPARAM>{VK_F24});
    EXPECT_EQ(::GetForegroundWindow(), probe_.get());
    EXPECT_TRUE(KeyMessages(*show_).empty());
    EXPECT_EQ(show_->Slide(), 1);
}

}  // namespace
}  // namespace tpt
