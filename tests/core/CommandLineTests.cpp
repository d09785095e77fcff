#include <gtest/gtest.h>

#include "tool/core/CommandLine.h"

namespace tpt {
namespace {

struct DecideCase {
    std::vector<std::wstring> args;
    StartAction action;
    std::wstring keyModeValue;
    bool force;
    bool settings;
};

TEST(DecideStart, FirstRuleThatAppliesWins) {
    const DecideCase cases[] = {
        {{}, StartAction::Resident, L"", false, false},
        {{L"--HELP"}, StartAction::ShowUsage, L"", false, false},
        {{L"-H"}, StartAction::ShowUsage, L"", false, false},
        {{L"--autostart", L"--help"}, StartAction::ShowUsage, L"", false, false},
        {{L"--no-autostart", L"--autostart"}, StartAction::EnableAutostart, L"", false, false},
        {{L"--No-Autostart"}, StartAction::DisableAutostart, L"", false, false},
        {{L"--keymode"}, StartAction::SetKeyMode, L"", false, false},
        {{L"--keymode", L"SendInput"}, StartAction::SetKeyMode, L"SendInput", false, false},
        {{L"--keymode", L"postmessage", L"--keymode", L"sendinput"},
         StartAction::SetKeyMode,
         L"postmessage",
         false,
         false},
        // A --keymode that is the last argument gives no value; an earlier one does.
        {{L"x", L"--keymode", L"foo", L"--keymode"}, StartAction::SetKeyMode, L"foo", false, false},
        {{L"--force", L"foo", L"/help"}, StartAction::Resident, L"", true, false},
        {{L"--SETTINGS"}, StartAction::Resident, L"", false, true},
        {{L"--force", L"--settings"}, StartAction::Resident, L"", true, true},
    };
    for (const auto& c : cases) {
        StartDecision d = DecideStart(c.args);
        std::wstring joined;
        for (const auto& a : c.args)
            joined += a + L" ";
        SCOPED_TRACE(testing::Message() << "args: " << std::string(joined.begin(), joined.end()));
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.keyModeValue, c.keyModeValue);
        EXPECT_EQ(d.force, c.force);
        EXPECT_EQ(d.settings, c.settings);
    }
}

TEST(DecideStart, KeyModeValuesAreCaseSensitive) {
    EXPECT_EQ(KeyModeFromSwitchValue(L"postmessage"), 1);
    EXPECT_EQ(KeyModeFromSwitchValue(L"sendinput"), 0);
    EXPECT_EQ(KeyModeFromSwitchValue(L"SendInput"), -1);
    EXPECT_EQ(KeyModeFromSwitchValue(L""), -1);
    EXPECT_EQ(KeyModeFromSwitchValue(L"foo"), -1);
}

TEST(UsageText, HasTheColumnsAndNoTrailingLineFeed) {
    std::wstring text = kUsageText;
    EXPECT_EQ(text.rfind(L"Tamber PPT tool\n\n用法: TamberPptTool.exe [选项]\n", 0), 0u);
    EXPECT_NE(text.find(L"\n  --keymode <方式>     翻页按键注入方式\n"), std::wstring::npos);
    EXPECT_NE(text.back(), L'\n');
    EXPECT_EQ(text.substr(text.size() - 6), L"显示这段说明");
}

}  // namespace
}  // namespace tpt
