// Whether a page key reached the show, decided behind the system calls it
// goes out through: a refused foreground change or a failed post cannot be
// produced on demand here, so the calls are played.

#include <gtest/gtest.h>

#include <vector>

#include "common/Settings.h"
#include "tool/show/KeyInjection.h"

namespace tpt {
namespace {

struct Played {
    BOOL postResult = TRUE;
    bool activateResult = true;
    HWND foreground = nullptr;
    int foregroundQueries = 0;
    UINT sendInputResult = 2;
    std::vector<UINT> posted;
    int activations = 0;
    int inputs = 0;
};
Played* g_played = nullptr;

BOOL WINAPI PlayPost(HWND, UINT message, WPARAM, LPARAM) {
    g_played->posted.push_back(message);
    return g_played->postResult;
}
bool PlayActivate(HWND) {
    ++g_played->activations;
    return g_played->activateResult;
}
HWND WINAPI PlayForeground() {
    ++g_played->foregroundQueries;
    return g_played->foreground;
}
UINT WINAPI PlaySendInput(UINT count, LPINPUT, int) {
    g_played->inputs += static_cast<int>(count);
    return g_played->sendInputResult;
}

class KeyDeliveryTest : public testing::Test {
  protected:
    void SetUp() override {
        show = ::CreateWindowExW(0, L"STATIC", L"show", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
        presenterView = ::CreateWindowExW(0, L"STATIC", L"presenter view", WS_POPUP, 0, 0, 10, 10,
                                          nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(show && presenterView);
        g_played = &played;
        via.postMessage = PlayPost;
        via.activate = PlayActivate;
        via.foregroundWindow = PlayForeground;
        via.sendInput = PlaySendInput;
    }
    void TearDown() override {
        g_played = nullptr;
        ::DestroyWindow(show);
        ::DestroyWindow(presenterView);
    }

    HWND show = nullptr;
    HWND presenterView = nullptr;  // another window of the show's thread
    Played played;
    KeyDelivery via;
};

TEST_F(KeyDeliveryTest, PostedKeyCountsOnlyWhenThePressWasPosted) {
    EXPECT_TRUE(SendPageKey(show, true, KeyModePostMessage, via));
    EXPECT_EQ(played.posted, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    played.posted.clear();
    played.postResult = FALSE;  // the show's queue is full or the window went
    EXPECT_FALSE(SendPageKey(show, false, KeyModePostMessage, via));
    EXPECT_EQ(played.posted, std::vector<UINT>{WM_KEYDOWN});
    EXPECT_EQ(played.inputs, 0);
}

TEST_F(KeyDeliveryTest, SynthesisedKeyGoesOutOnlyWithTheShowsProgramInFront) {
    // The foreground is asked once before any activation. A change on its way
    // (no window in front) is then waited for a while (100 more looks); another
    // window in front, or a refused activation, is a refusal known at once.
    constexpr int kWaited = 1 + 101;
    enum class Front { Show, PresenterView, Other, Nobody };
    struct Case {
        const char* what;
        Front front;
        bool activateResult;
        UINT sendInputResult;
        bool delivered;
        int inputs;
        int activations;
        int foregroundQueries;
    } cases[] = {
        {"foreground change refused at once", Front::Other, false, 2, false, 0, 1, 1},
        {"foreground change accepted but another window still in front", Front::Other, true, 2,
         false, 0, 1, 2},
        {"foreground change on its way but never arriving", Front::Nobody, true, 2, false, 0, 1,
         kWaited},
        {"show in front", Front::Show, true, 2, true, 2, 0, 1},
        {"the program keeps another of its windows in front", Front::PresenterView, true, 2, true,
         2, 0, 1},
        {"input blocked", Front::Show, true, 0, false, 2, 0, 1},
    };
    for (const Case& c : cases) {
        played = Played{};
        played.foreground = c.front == Front::Show            ? show
                            : c.front == Front::PresenterView ? presenterView
                            : c.front == Front::Other         ? ::GetDesktopWindow()
                                                              : nullptr;
        played.activateResult = c.activateResult;
        played.sendInputResult = c.sendInputResult;
        EXPECT_EQ(SendPageKey(show, true, KeyModeSendInput, via), c.delivered) << c.what;
        EXPECT_EQ(played.inputs, c.inputs) << c.what << ": keys sent to another program";
        EXPECT_EQ(played.activations, c.activations) << c.what;
        EXPECT_EQ(played.foregroundQueries, c.foregroundQueries) << c.what;
        EXPECT_TRUE(played.posted.empty()) << c.what;
    }
}

TEST_F(KeyDeliveryTest, NoWindowNoKey) {
    EXPECT_FALSE(SendPageKey(nullptr, true, KeyModePostMessage, via));
    EXPECT_FALSE(SendPageKey(nullptr, true, KeyModeSendInput, via));
    EXPECT_TRUE(played.posted.empty());
    EXPECT_EQ(played.activations, 0);
}

}  // namespace
}  // namespace tpt
