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
    HWND foreground = nullptr;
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
void PlayActivate(HWND) {
    ++g_played->activations;
}
HWND WINAPI PlayForeground() {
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
        ASSERT_TRUE(show);
        g_played = &played;
        via.postMessage = PlayPost;
        via.activate = PlayActivate;
        via.foregroundWindow = PlayForeground;
        via.sendInput = PlaySendInput;
    }
    void TearDown() override {
        g_played = nullptr;
        ::DestroyWindow(show);
    }

    HWND show = nullptr;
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

TEST_F(KeyDeliveryTest, SynthesisedKeyGoesOutOnlyWithTheShowInFront) {
    struct Case {
        const char* what;
        bool showInFront;
        UINT sendInputResult;
        bool delivered;
        int inputs;
    } cases[] = {
        {"foreground change refused", false, 2, false, 0},
        {"show in front", true, 2, true, 2},
        {"input blocked", true, 0, false, 2},
    };
    for (const Case& c : cases) {
        played = Played{};
        played.foreground = c.showInFront ? show : ::GetDesktopWindow();
        played.sendInputResult = c.sendInputResult;
        EXPECT_EQ(SendPageKey(show, true, KeyModeSendInput, via), c.delivered) << c.what;
        EXPECT_EQ(played.inputs, c.inputs) << c.what << ": keys sent to another program";
        EXPECT_EQ(played.activations, 1) << c.what;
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
