// The settings window's state machine driven without a window: pointer and
// key transitions, picks, the custom-colour seam, and what save and cancel
// leave in the record, the process-wide theme and config.ini.
#include <gtest/gtest.h>

#include "ServicesOverride.h"
#include "common/Settings.h"
#include "support/AppData.h"
#include "tool/settings/SettingsDialogState.h"

namespace tpt {
namespace {

using test::ServicesOverride;
using test::TempAppData;

// Gives each test its own settings record, a temporary settings folder and replaceable dialogs.
// The theme is process-wide, so it is saved before a test and put back after it.
class SettingsDialogStateTest : public testing::Test {
  protected:
    void SetUp() override {
        savedTheme_ = ThemeColor();
        // The record and the process-wide theme start from the same known colour, so a test can
        // tell a preview, which moves the theme alone, from a save, which also changes the record.
        settings.themeColor = 0xFF2D7FF9;
        SetThemeColor(settings.themeColor);
    }
    void TearDown() override { SetThemeColor(savedTheme_); }

    TempAppData appData;
    ServicesOverride services;
    Settings settings;

  private:
    uint32_t savedTheme_ = 0;
};

TEST_F(SettingsDialogStateTest, StartsFromTheRecordAndTheRegistration) {
    // The second argument is the autostart registration as found. It fills both the value at
    // opening and the box, and the two can then drift apart.
    SettingsDialogState state(settings, true);
    EXPECT_EQ(state.themeAtOpening, 0xFF2D7FF9u);
    EXPECT_EQ(state.currentTheme, 0xFF2D7FF9u);
    EXPECT_TRUE(state.autostartAtOpening);
    EXPECT_TRUE(state.autostartBox);
    EXPECT_FALSE(state.themeChanged);
    EXPECT_FALSE(state.autostartChanged);
    EXPECT_EQ(state.hotItem, ItemNone);
    EXPECT_EQ(state.pressedItem, ItemNone);
    EXPECT_FALSE(state.tracking);
}

TEST_F(SettingsDialogStateTest, HoverFollowsThePointerAndLeaveClearsIt) {
    SettingsDialogState state(settings, false);
    // The pointer tests use fixed window coordinates, so they depend on the layout: this point
    // lies on the save button.
    state.MouseMove(458, 373);
    EXPECT_EQ(state.hotItem, ItemSave);
    state.MouseMove(54, 155);  // the name under the first tile
    EXPECT_EQ(state.hotItem, ItemPreset + 0);
    state.MouseMove(240, 372);
    EXPECT_EQ(state.hotItem, ItemNone);
    state.MouseMove(514, 25);
    // Set by hand, as there is no window here to ask for leave messages. MouseLeave must clear it
    // together with the hot item.
    state.tracking = true;
    state.MouseLeave();
    EXPECT_EQ(state.hotItem, ItemNone);
    EXPECT_FALSE(state.tracking);
}

TEST_F(SettingsDialogStateTest, AClickNeedsPressAndReleaseOnTheSameItem) {
    SettingsDialogState state(settings, false);
    // Pressed on 保存, released on 关闭: neither acts.
    EXPECT_EQ(state.ButtonDown(458, 373), ItemSave);
    EXPECT_EQ(state.pressedItem, ItemSave);
    state.ButtonUp(350, 373);
    // The release clears the pressed item even when it lands on another one, so no press is left
    // over for the next click.
    EXPECT_EQ(state.pressedItem, ItemNone);
    EXPECT_FALSE(appData.ConfigExists());
    // Pressed on 红, released on an empty spot: no pick.
    state.ButtonDown(204, 122);
    state.ButtonUp(240, 372);
    EXPECT_EQ(state.currentTheme, 0xFF2D7FF9u);
    // An empty spot presses nothing (the window is dragged instead).
    EXPECT_EQ(state.ButtonDown(240, 372), ItemNone);
    EXPECT_EQ(state.pressedItem, ItemNone);
    // Pressed and released on 红: picked and previewed process-wide.
    state.ButtonDown(204, 122);
    // The press and the release are compared by item, not by position, so moving within the tile
    // still counts as a click.
    state.ButtonUp(210, 158);  // still the tile's hit area (its name)
    EXPECT_EQ(state.currentTheme, 0xFFFF3B30u);
    EXPECT_EQ(ThemeColor(), 0xFFFF3B30u);
    EXPECT_EQ(settings.themeColor, 0xFF2D7FF9u) << "the record changes only on save";
}

TEST_F(SettingsDialogStateTest, TheCrossCancelsAndRestoresTheColourOfOpening) {
    SettingsDialogState state(settings, false);
    // ActivateItem does directly what a full click on the item does, without needing coordinates.
    state.ActivateItem(ItemPreset + 4);
    EXPECT_EQ(ThemeColor(), 0xFF8B5CF6u);
    state.ButtonDown(514, 25);
    state.ButtonUp(514, 25);
    // The pick had already changed the process-wide theme, so cancelling has to put the opening
    // colour back there; the record never changed.
    EXPECT_EQ(ThemeColor(), 0xFF2D7FF9u);
    EXPECT_EQ(settings.themeColor, 0xFF2D7FF9u);
    EXPECT_FALSE(state.themeChanged);
    EXPECT_FALSE(appData.ConfigExists());
}

TEST_F(SettingsDialogStateTest, KeysOtherThanEnterAndEscapeAreNotTaken) {
    SettingsDialogState state(settings, false);
    for (WPARAM key : {WPARAM{VK_SPACE}, WPARAM{'A'}, WPARAM{VK_TAB}, WPARAM{VK_F4}}) {
        // False means that the key was not used, and none of these may save as a side effect.
        EXPECT_FALSE(state.KeyDown(key)) << key;
    }
    EXPECT_FALSE(appData.ConfigExists());
    EXPECT_TRUE(state.KeyDown(VK_RETURN));
    EXPECT_TRUE(appData.ConfigExists()) << "saving writes the file even when nothing changed";
    // The theme is stored as eight hex digits of ARGB without a prefix.
    EXPECT_EQ(appData.Ini(L"ui", L"theme"), L"FF2D7FF9");
    EXPECT_FALSE(state.themeChanged);
}

// The board's chips: a click picks, 保存 writes [board], cancelling keeps what was.
TEST_F(SettingsDialogStateTest, TheBoardsColourAndPatternArePickedAndSavedWithSave) {
    {
        SettingsDialogState state(settings, false);
        EXPECT_EQ(state.boardColor, BoardColorWhite);
        EXPECT_EQ(state.boardPattern, BoardPatternPlain);
        const RECT green = BoardColorRect(BoardColorGreen);
        state.ButtonDown(green.left + 5, green.top + 5);
        state.ButtonUp(green.left + 5, green.top + 5);
        const RECT ruled = BoardPatternRect(BoardPatternRuled);
        // The right and bottom edges of a RECT lie outside it, so two pixels in is still on the
        // chip. Together with the click near the top left of the other chip, this tries opposite
        // corners.
        state.ButtonDown(ruled.right - 2, ruled.bottom - 2);
        state.ButtonUp(ruled.right - 2, ruled.bottom - 2);
        EXPECT_EQ(state.boardColor, BoardColorGreen);
        EXPECT_EQ(state.boardPattern, BoardPatternRuled);
        // Drops both picks. The next state is built from the same record and so starts from white
        // and plain again.
        state.CancelAndClose();
        EXPECT_EQ(settings.boardColor, BoardColorWhite) << "cancelled";
        EXPECT_FALSE(appData.ConfigExists());
    }
    SettingsDialogState state(settings, false);
    // A chip's item number is the base of its group plus the value of the colour or pattern.
    state.ActivateItem(ItemBoardColor + BoardColorBlack);
    state.ActivateItem(ItemBoardPattern + BoardPatternSquared);
    state.SaveAndClose();
    EXPECT_EQ(settings.boardColor, BoardColorBlack);
    EXPECT_EQ(settings.boardPattern, BoardPatternSquared);
    EXPECT_EQ(appData.Ini(L"board", L"color"), L"black");
    EXPECT_EQ(appData.Ini(L"board", L"pattern"), L"squared");
    // A fresh record shows that the values come from the file and not from memory.
    Settings loaded;
    LoadSettings(loaded);
    EXPECT_EQ(loaded.boardColor, BoardColorBlack);
    EXPECT_EQ(loaded.boardPattern, BoardPatternSquared);
}

TEST_F(SettingsDialogStateTest, TogglingTheBoxTwiceChangesNothingOnSave) {
    SettingsDialogState state(settings, false);
    state.ActivateItem(ItemAutostart);
    EXPECT_TRUE(state.autostartBox);
    state.ActivateItem(ItemAutostart);
    EXPECT_FALSE(state.autostartBox);
    state.SaveAndClose();
    // What counts is the difference between the box and the state at opening, not the number of
    // clicks.
    EXPECT_FALSE(state.autostartChanged);
    // An empty optional means that the key is not in the file at all, so an unchanged box writes
    // nothing.
    EXPECT_EQ(appData.Ini(L"ui", L"autostart"), std::nullopt);
}

// The colour dialog is the seam's chooseColor: it receives the starting
// colour as COLORREF and the process-wide custom colours, and answers
// without a modal dialog.
TEST_F(SettingsDialogStateTest, CustomColourComesFromTheDialogOpaqueAndKeepsCustomColours) {
    std::vector<COLORREF> initials;
    std::vector<COLORREF*> arrays;
    std::optional<COLORREF> answer = RGB(0x3A, 0x7B, 0xD5);
    // Stands in for the dialog and notes what it was given. An empty answer returns false, which
    // plays the user cancelling.
    services.services().chooseColor = [&](HWND, COLORREF initial, COLORREF* custom,
                                          COLORREF& chosen) {
        initials.push_back(initial);
        arrays.push_back(custom);
        if (!answer)
            return false;
        custom[3] = *answer;  // the user defined a custom colour in the dialog
        chosen = *answer;
        return true;
    };
    {
        SettingsDialogState state(settings, false);
        // A COLORREF has red in its low byte and no alpha. The answer is 0x00D57B3A and has to
        // arrive as the opaque ARGB value FF3A7BD5.
        state.ButtonDown(454, 122);
        state.ButtonUp(454, 122);
        EXPECT_EQ(state.currentTheme, 0xFF3A7BD5u);
        EXPECT_EQ(ThemeColor(), 0xFF3A7BD5u);
        // Cancelled in the dialog: nothing changes.
        answer.reset();
        state.ActivateItem(ItemCustomColor);
        EXPECT_EQ(state.currentTheme, 0xFF3A7BD5u);
        // Puts the opening colour back, so the next state starts from the record's blue again,
        // while the custom colours are kept.
        state.CancelAndClose();
    }
    {
        // A second opening in the same run offers the custom colours of the first.
        SettingsDialogState state(settings, false);
        // The answer is still empty, so this call changes no colour and just records its
        // arguments.
        state.ActivateItem(ItemCustomColor);
    }
    // The click, the cancelled call and the second opening make three calls. The count must hold
    // before the vectors are indexed.
    ASSERT_EQ(initials.size(), 3u);
    EXPECT_EQ(initials[0], RGB(0x2D, 0x7F, 0xF9)) << "00BBGGRR of the current theme";
    // The dialog starts from the colour shown at that moment. The second call therefore gets the
    // previewed colour and not the one in the record.
    EXPECT_EQ(initials[1], RGB(0x3A, 0x7B, 0xD5));
    // The same array has to be passed on both openings; otherwise the colour put in slot 3 would
    // be lost with the first state.
    EXPECT_EQ(arrays[0], arrays[2]);
    EXPECT_EQ(arrays[2][3], RGB(0x3A, 0x7B, 0xD5));
    EXPECT_EQ(ThemeColor(), 0xFF2D7FF9u);
}

TEST_F(SettingsDialogStateTest, ThePalmEraserSwitchIsWrittenOnSaveOnly) {
    {
        SettingsDialogState state(settings, false);
        EXPECT_TRUE(state.palmEraserBox) << "on by default";
        state.ButtonDown(44, 373);
        // Released away from the press but still on the same switch, so it counts as one click.
        state.ButtonUp(100, 380);
        EXPECT_FALSE(state.palmEraserBox);
        EXPECT_TRUE(settings.palmEraser) << "the record changes only on save";
        state.CancelAndClose();
        EXPECT_TRUE(settings.palmEraser);
        EXPECT_FALSE(appData.ConfigExists());
    }
    {
        // The blocks share one record: this one saves the switch as off, and the next opens with
        // that and turns it on again.
        SettingsDialogState state(settings, false);
        state.ActivateItem(ItemPalmEraser);
        state.SaveAndClose();
        EXPECT_FALSE(settings.palmEraser);
        EXPECT_EQ(appData.Ini(L"pen", L"palmEraser"), L"0");
        Settings reloaded;
        LoadSettings(reloaded);
        EXPECT_FALSE(reloaded.palmEraser);
    }
    {
        SettingsDialogState state(settings, false);
        EXPECT_FALSE(state.palmEraserBox) << "opens as the record is";
        state.ActivateItem(ItemPalmEraser);
        state.SaveAndClose();
        // Checks the way back as well, in the record and as "1" in the file, so that turning the
        // switch on again overwrites the stored 0.
        EXPECT_TRUE(settings.palmEraser);
        EXPECT_EQ(appData.Ini(L"pen", L"palmEraser"), L"1");
    }
}

}  // namespace
}  // namespace tpt
