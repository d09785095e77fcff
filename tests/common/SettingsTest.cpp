/*
 * Checks how settings move between config.ini and a Settings record, when autostart is switched on
 * and recorded, and where the configuration folder lies. The settings and autostart tests share a
 * fixture that points the store at temporary application data and clears the Run values. They
 * usually write raw INI text, call the store, then read the file or registry back directly, so a
 * mistake made alike in loading and saving still shows. The folder tests replace APPDATA
 * themselves. The registry, environment, current directory and theme colour outlive a single test
 * body, so tests that change them must not overlap.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeMachineRunKey.h"
#include "common/Autostart.h"
#include "common/Settings.h"
#include "support/AppData.h"
#include "support/Environment.h"
#include "support/RunValue.h"
#include "support/TestPaths.h"

namespace tpt {
namespace {

using test::ReadFileText;
using test::ReadIni;
using test::ReadRunValue;

// The names of the sections in the file, in order.
std::vector<std::wstring> IniSections(const std::wstring& file) {
    // Room for 1024 characters including the terminators; the profile function cuts a longer list
    // short, so this suits only the small files written here.
    wchar_t buffer[1024] = {};
    DWORD n = ::GetPrivateProfileSectionNamesW(buffer, 1024, file.c_str());
    std::vector<std::wstring> names;
    // The names lie end to end, each closed by a null. For "pen" and "ui" n is 7: p goes from 0 to
    // 4 to 7 and stops there. The test on *p also ends the walk at the empty string that closes
    // the list.
    for (const wchar_t* p = buffer; p < buffer + n && *p; p += wcslen(p) + 1)
        names.push_back(p);
    return names;
}

// The "key=value" lines of one section, in order.
std::vector<std::wstring> IniSection(const std::wstring& file, const wchar_t* section) {
    // Same layout and same 1024-character limit as in IniSections, with whole "key=value" lines in
    // place of names.
    wchar_t buffer[1024] = {};
    DWORD n = ::GetPrivateProfileSectionW(section, buffer, 1024, file.c_str());
    std::vector<std::wstring> lines;
    for (const wchar_t* p = buffer; p < buffer + n && *p; p += wcslen(p) + 1)
        lines.push_back(p);
    return lines;
}

// The members are constructed before SetUp runs, so registry_ exists before the Run values are
// deleted. They are destroyed in reverse order: appData_ goes first, registry_ last. Keep the
// deletion in SetUp and out of any earlier initializer.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The store must not see any registration left by another test.
        test::DeleteRunValue(HKEY_CURRENT_USER);
        // Both roots are cleared, since an entry for all users would also count as an existing
        // registration.
        test::DeleteRunValue(HKEY_LOCAL_MACHINE);
    }
    // The theme colour is held outside the Settings record and survives the fixture, so a test
    // that changes it would otherwise colour the next one.
    void TearDown() override { SetThemeColor(kDefaultThemeColor); }

    // The folder is created first because writing the file does not rely on it being there; the
    // result is ignored since a second call in one test finds it already made. The ASSERT leaves
    // only this helper: after a failed write the calling test carries on.
    void WriteIni(const std::string& text) {
        ::CreateDirectoryW((appData_.Folder() + L"\\TamberPptTool").c_str(), nullptr);
        ASSERT_TRUE(test::WriteFileText(IniPath(), text));
    }
    std::wstring IniPath() const { return appData_.ConfigPath(); }

    test::RunValueBackup registry_;
    test::TempAppData appData_;
};

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsAndWithoutFirstRunRuleWritesNothing) {
    // A colour that is neither the default nor a value in any file, so a load that also applied
    // the theme would be noticed below.
    SetThemeColor(0xFF000001);
    Settings settings;
    LoadSettings(settings);

    EXPECT_EQ(settings.penColor, 0xFFFF3B30u);
    EXPECT_EQ(settings.themeColor, 0xFFFF8A1Eu);
    EXPECT_EQ(settings.penRatio, 0.008f);
    EXPECT_EQ(settings.keyMode, 0);
    EXPECT_EQ(ThemeColor(), 0xFF000001u) << "loading only reads";
    EXPECT_EQ(ConfigFilePath(), IniPath());
    // Asking for the path creates the folder, but neither that nor loading may create the file.
    EXPECT_TRUE(std::filesystem::is_directory(appData_.Folder() + L"\\TamberPptTool"));
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    // LoadSettings alone leaves autostart untouched; switching it on takes the separate call to
    // ApplyFirstRunAutostart.
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
}

struct FirstRunCase {
    const char* name;
    const char* file;  // nullptr: no config.ini
    // Also selects which half of the test runs: the choice is made and recorded, or registry and
    // file both stay as they were.
    bool switchesOn;
};

// SettingsStoreTest is already a gtest Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FirstRunTest : public SettingsStoreTest,
                     public ::testing::WithParamInterface<FirstRunCase> {};

TEST_P(FirstRunTest, SwitchesAutostartOnOnlyWhenNothingIsRecorded) {
    const FirstRunCase& c = GetParam();
    if (c.file)
        WriteIni(c.file);
    // The whole text is kept, so that even a rewrite with equal values but another layout would
    // fail the comparison.
    const std::string before = c.file ? ReadFileText(IniPath()) : std::string();

    Settings settings;
    LoadSettings(settings);
    ApplyFirstRunAutostart();

    if (c.switchesOn) {
        EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), QuotedExecutablePath());
        EXPECT_EQ(ReadIni(IniPath(), L"ui", L"autostart"), std::wstring(L"1"));
        // Only without a starting file can the complete content be foretold; the other rows bring
        // sections of their own.
        if (!c.file) {
            // A fresh profile holds nothing but the recorded choice.
            EXPECT_EQ(IniSections(IniPath()), std::vector<std::wstring>{L"ui"});
            EXPECT_EQ(IniSection(IniPath(), L"ui"), std::vector<std::wstring>{L"autostart=1"});
        }
    } else {
        EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
        EXPECT_EQ(ReadFileText(IniPath()), before);
    }
}

// What counts is whether ui/autostart has a value, not which one. A missing or empty value means
// nothing is recorded. "0" and "1" both mean the choice was made, so RecordedOn must not write the
// Run value again even though it is absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstRunTest,
    ::testing::Values(FirstRunCase{"NoFile", nullptr, true},
                      FirstRunCase{"EmptyValue", "[ui]\r\nautostart=\r\n", true},
                      FirstRunCase{"OtherKeysOnly", "[pen]\r\ncolor=FF00FF00\r\n", true},
                      FirstRunCase{"RecordedOff", "[ui]\r\nautostart=0\r\n", false},
                      FirstRunCase{"RecordedOn", "[ui]\r\nautostart=1\r\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, FirstRunRuleRunsOnce) {
    Settings settings;
    LoadSettings(settings);
    ApplyFirstRunAutostart();
    // Without this the final check would also pass if the rule had never switched anything on.
    ASSERT_TRUE(ReadRunValue(HKEY_CURRENT_USER));
    // The user switched it off elsewhere; the next start must not switch it on again.
    test::DeleteRunValue(HKEY_CURRENT_USER);
    // The first call recorded autostart=1 in the file, and that record alone has to hold the rule
    // back now that the Run value is gone.
    LoadSettings(settings);
    ApplyFirstRunAutostart();
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
}

// The last four fields are the results expected after loading the file over kStart, not over a
// default record.
struct LoadCase {
    const char* name;
    const char* file;
    uint32_t penColor;
    uint32_t themeColor;
    float penRatio;
    int32_t keyMode;
};

// Every row starts from this record, so "kept" and "reset" can be told apart.
constexpr Settings kStart{0x11223344u, 0x55667788u, 0.05f, 3};

class LoadFieldTest : public SettingsStoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadFieldTest, ReadsOnlyAcceptableValues) {
    const LoadCase& c = GetParam();
    WriteIni(c.file);
    // The start values differ from the defaults: a ratio of 0.05 in the result means the old value
    // was kept, and a key mode of 0 means 3 was replaced.
    Settings settings = kStart;
    LoadSettings(settings);
    EXPECT_EQ(settings.penColor, c.penColor);
    EXPECT_EQ(settings.themeColor, c.themeColor);
    // Exact comparison is intended: the parsed text has to give the same float as the literal in
    // the table.
    EXPECT_EQ(settings.penRatio, c.penRatio);
    EXPECT_EQ(settings.keyMode, c.keyMode);
}

// A rejected or missing pen colour or ratio keeps the start value, while theme falls back to its
// default and key mode to 0. A colour that parses to zero counts as rejected. Too many digits
// saturate: 123456789ABCDEF0 gives FFFFFFFF, not its low half 9ABCDEF0. Both ratio limits are
// exclusive, so 0.0005 and 0.2 are refused while 0.0006 and 0.1999 pass. Parsing stops at the
// first unusable character, as in "0.01px". The names become part of the test names, so they must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFieldTest,
    ::testing::Values(
        // An empty file keeps pen colour and ratio, resets theme and key mode.
        LoadCase{"EmptyFile", "", 0x11223344u, 0xFFFF8A1Eu, 0.05f, 0},
        LoadCase{"AllKeys",
                 "[pen]\r\ncolor=FF00C853\r\nratio=0.0120\r\n[ui]\r\ntheme=FF2D7FF9\r\n"
                 "[page]\r\nkeymode=1\r\n",
                 0xFF00C853u, 0xFF2D7FF9u, 0.012f, 1},
        LoadCase{"LowerCase", "[pen]\r\ncolor=ff2d7ff9\r\n[ui]\r\ntheme=ff2d7ff9\r\n", 0xFF2D7FF9u,
                 0xFF2D7FF9u, 0.05f, 0},
        LoadCase{"HexPrefix", "[pen]\r\ncolor=0xFF112233\r\n[ui]\r\ntheme=0XFF445566\r\n",
                 0xFF112233u, 0xFF445566u, 0.05f, 0},
        LoadCase{"ShortHex", "[pen]\r\ncolor=  abcdef\r\n", 0x00ABCDEFu, 0xFFFF8A1Eu, 0.05f, 0},
        LoadCase{"StopsAtNonHex", "[pen]\r\ncolor=FF00FF00;red\r\n[ui]\r\ntheme=FF123456 x\r\n",
                 0xFF00FF00u, 0xFF123456u, 0.05f, 0},
        LoadCase{"NotHex", "[pen]\r\ncolor=zzz\r\n[ui]\r\ntheme=zzz\r\n", 0x11223344u, 0xFFFF8A1Eu,
                 0.05f, 0},
        LoadCase{"Zero", "[pen]\r\ncolor=00000000\r\n[ui]\r\ntheme=0\r\n", 0x11223344u, 0xFFFF8A1Eu,
                 0.05f, 0},
        LoadCase{"EmptyValues", "[pen]\r\ncolor=\r\nratio=\r\n[ui]\r\ntheme=\r\n", 0x11223344u,
                 0xFFFF8A1Eu, 0.05f, 0},
        LoadCase{"Overflow", "[pen]\r\ncolor=1FFFFFFFF\r\n[ui]\r\ntheme=123456789ABCDEF0\r\n",
                 0xFFFFFFFFu, 0xFFFFFFFFu, 0.05f, 0},
        LoadCase{"RatioLowerBound", "[pen]\r\nratio=0.0005\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.05f,
                 0},
        LoadCase{"RatioUpperBound", "[pen]\r\nratio=0.2\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.05f, 0},
        LoadCase{"RatioJustAboveLower", "[pen]\r\nratio=0.0006\r\n", 0x11223344u, 0xFFFF8A1Eu,
                 0.0006f, 0},
        LoadCase{"RatioJustBelowUpper", "[pen]\r\nratio=0.1999\r\n", 0x11223344u, 0xFFFF8A1Eu,
                 0.1999f, 0},
        LoadCase{"RatioWithTail", "[pen]\r\nratio=0.01px\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.01f, 0},
        LoadCase{"RatioNegative", "[pen]\r\nratio=-0.01\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.05f, 0},
        LoadCase{"RatioNotANumber", "[pen]\r\nratio=thin\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.05f, 0},
        LoadCase{"KeyModeAnyInteger", "[page]\r\nkeymode=7\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.05f,
                 7},
        LoadCase{"KeyModeNegative", "[page]\r\nkeymode=-2\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.05f,
                 -2},
        LoadCase{"KeyModeText", "[page]\r\nkeymode=post\r\n", 0x11223344u, 0xFFFF8A1Eu, 0.05f, 0},
        LoadCase{"WrongSections",
                 "[ui]\r\ncolor=FF00FF00\r\nratio=0.1\r\n[pen]\r\ntheme=FF00FF00\r\n", 0x11223344u,
                 0xFFFF8A1Eu, 0.05f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The theme goes in as lower case and is expected back in upper case, which shows that the key was
// really rewritten. Key mode 7 has to survive the round trip without being forced to a known mode.
TEST_F(SettingsStoreTest, SaveWritesEveryKeyInItsFormatAndKeepsAnyKeyMode) {
    WriteIni("[ui]\r\ntheme=ff2d7ff9\r\n[page]\r\nkeymode=7\r\n");
    Settings settings;
    LoadSettings(settings);
    ASSERT_EQ(settings.keyMode, 7);
    // The leading zeros must be written too: all eight digits are expected, alpha 00 included.
    settings.penColor = 0x00ABCDEFu;
    SaveSettings(settings, SettingsKeys::All);

    const std::wstring file = IniPath();
    EXPECT_EQ(ReadIni(file, L"pen", L"color"), std::wstring(L"00ABCDEF"));
    // Four decimals, so 0.008 is stored as 0.0080; finer steps of a ratio would not survive a
    // save.
    EXPECT_EQ(ReadIni(file, L"pen", L"ratio"), std::wstring(L"0.0080"));
    EXPECT_EQ(ReadIni(file, L"ui", L"theme"), std::wstring(L"FF2D7FF9"));
    EXPECT_EQ(ReadIni(file, L"page", L"keymode"), std::wstring(L"7"));
    EXPECT_EQ(ReadIni(file, L"pen", L"saveInk"), std::wstring(L"1"));
    EXPECT_EQ(ReadIni(file, L"pen", L"keepInk"), std::wstring(L"1"));
    EXPECT_EQ(ReadIni(file, L"pen", L"palmEraser"), std::wstring(L"1"));
    // Even All leaves autostart out. Writing it here would record a choice nobody made and stop
    // the first-run rule.
    EXPECT_EQ(ReadIni(file, L"ui", L"autostart"), std::nullopt);

    Settings reloaded;
    LoadSettings(reloaded);
    EXPECT_EQ(reloaded.keyMode, 7);
    EXPECT_EQ(reloaded.penColor, 0x00ABCDEFu);
    EXPECT_EQ(reloaded.penRatio, 0.008f);
}

// saveInk (the pictures of a show), keepInk (the ink kept across shows) and
// palmEraser read alike, and each is written by its own key alone.
TEST_F(SettingsStoreTest, SaveInkKeepInkAndPalmEraserAreOnUnlessZero) {
    struct Switch {
        const wchar_t* key;
        // Pointers to members let one loop body run the same checks on all three switches.
        bool Settings::*field;
        SettingsKeys bit;
        // A second switch that serves as the control: its key is missing from the files, and it
        // must not follow the one under test.
        bool Settings::*other;
        const wchar_t* otherKey;
    };
    const Switch switches[] = {
        {L"saveInk", &Settings::saveInk, SettingsKeys::SaveInk, &Settings::keepInk, L"keepInk"},
        {L"keepInk", &Settings::keepInk, SettingsKeys::KeepInk, &Settings::saveInk, L"saveInk"},
        {L"palmEraser", &Settings::palmEraser, SettingsKeys::PalmEraser, &Settings::keepInk,
         L"keepInk"},
    };
    struct Case {
        const char* value;  // the line "<key>=<value>" of [pen]; null: no such line
        const char* section;
        bool on;
    };
    // Only a value of zero, with or without spaces around it, switches off. An empty value,
    // another number or a word such as "off" leaves the switch on, and so does a zero in the wrong
    // section.
    const Case cases[] = {
        {nullptr, "pen", true}, {"", "pen", true},     {"1", "pen", true},
        {"0", "pen", false},    {" 0 ", "pen", false}, {"2", "pen", true},
        {"off", "pen", true},   {"0", "ui", true},  // another section
    };
    for (const Switch& s : switches) {
        const std::string key = test::Narrow(s.key);
        for (const Case& c : cases) {
            std::string file = std::string("[") + c.section + "]\r\n";
            if (c.value)
                file += key + "=" + c.value + "\r\n";
            WriteIni(file);
            Settings settings;
            // Starts as the opposite of the expected result, so a load that leaves the field alone
            // fails in every row.
            settings.*s.field = !c.on;
            // Starts off and must come back on, because a missing key means on rather than
            // unchanged.
            settings.*s.other = false;
            LoadSettings(settings);
            EXPECT_EQ(settings.*s.field, c.on) << file;
            EXPECT_TRUE(settings.*s.other) << file << ": the other key is absent";
        }
        // The key is found without regard to case, as the profile functions do.
        std::string lower = key;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        WriteIni("[pen]\r\n" + lower + "=0\r\n");
        Settings lowerCase;
        LoadSettings(lowerCase);
        // If the lower-case key were not matched, it would count as missing and the switch would
        // be on.
        EXPECT_FALSE(lowerCase.*s.field) << lower;

        // Emptied so that any key found after the save was written by that save.
        WriteIni("");
        Settings off;
        off.*s.field = false;
        off.*s.other = true;  // a save that wrote the other field would write 1
        SaveSettings(off, s.bit);
        EXPECT_EQ(ReadIni(IniPath(), L"pen", s.key), std::wstring(L"0"));
        EXPECT_EQ(ReadIni(IniPath(), L"pen", s.otherKey), std::nullopt) << "only its own key";
        Settings reloaded;
        LoadSettings(reloaded);
        EXPECT_FALSE(reloaded.*s.field);
        EXPECT_TRUE(reloaded.*s.other);
        // A default record has the switch on, so this save has to replace the 0 already in the
        // file with 1.
        SaveSettings(Settings{}, s.bit);
        EXPECT_EQ(ReadIni(IniPath(), L"pen", s.key), std::wstring(L"1"));
    }
}

// Values outside 0 to 7, text and a key in the wrong section all load as 0; they are neither
// clamped to the nearest kind nor ignored.
TEST_F(SettingsStoreTest, PenKindIsZeroToSevenAndAnythingElseThePen) {
    struct Row {
        const char* file;
        int32_t kind;
    };
    const Row rows[] = {
        {"", 0},
        {"[pen]\r\npenKind=1\r\n", 1},
        {"[pen]\r\npenKind=2\r\n", 2},
        {"[pen]\r\npenKind=3\r\n", 3},
        {"[pen]\r\npenKind=4\r\n", 4},
        {"[pen]\r\npenKind=5\r\n", 5},
        {"[pen]\r\npenKind=6\r\n", 6},
        {"[pen]\r\npenKind=7\r\n", 7},
        {"[pen]\r\npenKind=8\r\n", 0},
        {"[pen]\r\npenKind=-1\r\n", 0},
        {"[pen]\r\npenKind=laser\r\n", 0},
        {"[ui]\r\npenKind=2\r\n", 0},
    };
    for (const Row& r : rows) {
        WriteIni(r.file);
        Settings settings;
        // A start value other than 0 tells a reset from a field left alone: for penKind=8 the
        // result has to be 0, not 2.
        settings.penKind = 2;
        LoadSettings(settings);
        EXPECT_EQ(settings.penKind, r.kind) << r.file;
    }
    Settings settings;
    settings.penKind = PenKindSmart;
    SaveSettings(settings, SettingsKeys::PenKind);
    // The kind is stored as a plain decimal number, so renumbering the constants would change the
    // meaning of files already saved.
    EXPECT_EQ(ReadIni(IniPath(), L"pen", L"penKind"), std::wstring(L"7"));
    Settings reloaded;
    LoadSettings(reloaded);
    EXPECT_EQ(reloaded.penKind, PenKindSmart);
}

// Another process wrote the file after this one loaded it: a save writes the keys it
// names and keeps the others as the file holds them.
TEST_F(SettingsStoreTest, SaveWritesOnlyTheKeysItNames) {
    // The four strings are the file's expected content after the save. In the "pen width" row only
    // the ratio turns from 0.0500 into 0.0210, and the other three keep the text written before
    // it.
    const struct {
        const char* what;
        SettingsKeys keys;
        const wchar_t* color;
        const wchar_t* ratio;
        const wchar_t* theme;
        const wchar_t* keymode;
    } cases[] = {
        {"pen colour", SettingsKeys::PenColor, L"00ABCDEF", L"0.0500", L"FF2D7FF9", L"1"},
        {"pen width", SettingsKeys::PenRatio, L"11223344", L"0.0210", L"FF2D7FF9", L"1"},
        {"theme", SettingsKeys::Theme, L"11223344", L"0.0500", L"FF28C76F", L"1"},
        {"key mode", SettingsKeys::KeyMode, L"11223344", L"0.0500", L"FF2D7FF9", L"0"},
        {"colour and width", SettingsKeys::PenColor | SettingsKeys::PenRatio, L"00ABCDEF",
         L"0.0210", L"FF2D7FF9", L"1"},
        {"nothing", SettingsKeys::None, L"11223344", L"0.0500", L"FF2D7FF9", L"1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings;  // what this process holds: every value differs from the file
        settings.penColor = 0x00ABCDEFu;
        settings.penRatio = 0.021f;
        settings.themeColor = 0xFF28C76Fu;
        settings.keyMode = KeyModeSendInput;
        // Written anew for each row, so that a key saved by one row cannot pass for a kept value
        // in the next.
        WriteIni(
            "[pen]\r\ncolor=11223344\r\nratio=0.0500\r\n[ui]\r\ntheme=FF2D7FF9\r\nautostart=0\r\n"
            "[page]\r\nkeymode=1\r\n");
        SaveSettings(settings, c.keys);
        const std::wstring file = IniPath();
        EXPECT_EQ(ReadIni(file, L"pen", L"color"), std::wstring(c.color));
        EXPECT_EQ(ReadIni(file, L"pen", L"ratio"), std::wstring(c.ratio));
        EXPECT_EQ(ReadIni(file, L"ui", L"theme"), std::wstring(c.theme));
        // KeyModeSendInput is stored as 0, which sets it apart from the 1 in the file.
        EXPECT_EQ(ReadIni(file, L"page", L"keymode"), std::wstring(c.keymode));
        // No row names autostart, so it has to stay 0 throughout, including when several keys are
        // combined.
        EXPECT_EQ(ReadIni(file, L"ui", L"autostart"), std::wstring(L"0"));
    }
}

// Covers both successful choices, which change the registry and the record together, and then a
// failed one, which must leave the record alone.
TEST_F(SettingsStoreTest, AutostartChoiceIsRecordedOnlyWhenItWorked) {
    EXPECT_TRUE(SetAutostartAndRecord(true));
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), QuotedExecutablePath());
    EXPECT_EQ(ReadIni(IniPath(), L"ui", L"autostart"), std::wstring(L"1"));

    EXPECT_TRUE(SetAutostartAndRecord(false));
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
    EXPECT_EQ(ReadIni(IniPath(), L"ui", L"autostart"), std::wstring(L"0"));

    // An all-users entry this process may not remove: the choice is not recorded.
    WriteIni("[ui]\r\nautostart=1\r\n");
    // Stands in for the all-users key through the access argument, so the refusal does not depend
    // on the rights the test runs with.
    test::FakeMachineRunKey machine;
    machine.present = true;
    EXPECT_FALSE(SetAutostartAndRecord(false, machine.Access()));
    // The file was set back to 1 after the previous step had left 0, so a record made despite the
    // failure would show here as 0.
    EXPECT_EQ(ReadIni(IniPath(), L"ui", L"autostart"), std::wstring(L"1"));
}

struct DirectoryCase {
    const char* name;
    std::wstring appData;   // appended to the temp folder
    std::wstring expected;  // appended to the temp folder
};

class ConfigDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ConfigDirectoryTest, FollowsAppData) {
    // Declared before the override, and so destroyed after it: APPDATA stops naming this folder
    // before the folder object goes.
    test::TempFolder base;
    const DirectoryCase& c = GetParam();
    // Only the application data folder itself is prepared; for the last check the folder below it
    // has to come from the calls under test.
    std::filesystem::create_directories(base.Path() + c.appData);
    test::EnvironmentOverride appData(L"APPDATA", (base.Path() + c.appData).c_str());
    EXPECT_EQ(ConfigDirectory(), base.Path() + c.expected);
    EXPECT_EQ(ConfigFilePath(), base.Path() + c.expected + L"\\config.ini");
    EXPECT_TRUE(std::filesystem::is_directory(base.Path() + c.expected));
}

// The expected text is compared literally. With a trailing backslash the result holds two in a
// row, which Windows still resolves to the same folder.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigDirectoryTest,
                         ::testing::Values(DirectoryCase{"Plain", L"", L"\\TamberPptTool"},
                                           // The separator is added even after a trailing one.
                                           DirectoryCase{"TrailingBackslash", L"\\",
                                                         L"\\\\TamberPptTool"},
                                           DirectoryCase{"WithSpaces", L"\\Roaming Data",
                                                         L"\\Roaming Data\\TamberPptTool"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigDirectory, ValueLongerThanMaxPathIsReadInFull) {
    // 3 + 300 = 303 characters, beyond the 260 of MAX_PATH, so a fixed buffer of that size would
    // lose the value. No such folder can be created either, as a single name may not exceed 255
    // characters: the path is returned all the same.
    std::wstring value = L"C:\\" + std::wstring(300, L'd');
    test::EnvironmentOverride appData(L"APPDATA", value.c_str());
    EXPECT_EQ(ConfigDirectory(), value + L"\\TamberPptTool");
}

TEST(ConfigDirectory, WithoutAppDataUsesTheCurrentDirectory) {
    test::TempFolder cwd;
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // The fallback path is relative, so the process moves into a temporary folder to keep the
    // files out of the real one. It moves back at the end, before cwd is destroyed, because
    // Windows does not remove a folder that is some process's current directory.
    ASSERT_TRUE(::SetCurrentDirectoryW(cwd.Path().c_str()));
    // Null and the empty string must behave alike. The cast gives both list elements one type,
    // without which the loop's list could not be deduced.
    for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L""}) {
        test::EnvironmentOverride appData(L"APPDATA", value);
        EXPECT_EQ(ConfigDirectory(), L".\\TamberPptTool");
        EXPECT_EQ(ConfigFilePath(), L".\\TamberPptTool\\config.ini");
        Settings settings;
        settings.keyMode = 1;
        // Saving shows that the relative path can really be used, beyond being spelled correctly.
        SaveSettings(settings, SettingsKeys::KeyMode);
        EXPECT_TRUE(std::filesystem::exists(cwd.Child(L"TamberPptTool\\config.ini")));
        // Removed so that the second round has to create folder and file again instead of finding
        // those of the first.
        std::filesystem::remove_all(cwd.Child(L"TamberPptTool"));
    }
    ::SetCurrentDirectoryW(previous);
}

}  // namespace
}  // namespace tpt
