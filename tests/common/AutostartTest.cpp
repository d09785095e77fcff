/*
 * Checks switching autostart on and off against the registry's per-user and machine-wide Run
 * values. The fixture deletes both values before each test, so every test starts from "not
 * registered" and sets up what it needs. The plain tests work on the real registry, one of them
 * through a separate process. The table-driven test keeps the user value real but replaces
 * machine-wide access with a fake, so that missing rights can be played and write attempts
 * counted.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "FakeMachineRunKey.h"
#include "common/Autostart.h"
#include "support/RunValue.h"
#include "support/TestPaths.h"
#include "support/TestProcess.h"

namespace tpt {
namespace {

using test::ReadRunValue;
using test::SetRunValue;

// The backup member is constructed before SetUp runs, so it exists before the two deletes, and it
// is destroyed only after the test body has finished.
class AutostartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::DeleteRunValue(HKEY_CURRENT_USER);
        test::DeleteRunValue(HKEY_LOCAL_MACHINE);
    }
    test::RunValueBackup registry_;
};

// The returned length leaves out the terminator, so the string holds just the path. A failed call
// returns 0 and gives an empty string; a path too long for the buffer is cut off.
std::wstring ModulePath() {
    wchar_t buffer[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return std::wstring(buffer, n);
}

TEST_F(AutostartTest, OnRegistersTheQuotedPathOffRemovesItOffAgainSucceeds) {
    const std::wstring quoted = L"\"" + ModulePath() + L"\"";
    EXPECT_EQ(QuotedExecutablePath(), quoted);
    EXPECT_FALSE(IsAutostartRegistered());

    EXPECT_TRUE(SetAutostart(true));
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), quoted);
    // The stored size must include the terminating null: a quoted path of 22 characters takes (22
    // + 1) * 2 = 46 bytes.
    EXPECT_EQ(test::RunValueByteCount(HKEY_CURRENT_USER), (quoted.size() + 1) * sizeof(wchar_t));
    EXPECT_TRUE(RunValueExists(HKEY_CURRENT_USER));
    EXPECT_FALSE(RunValueExists(HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(IsAutostartRegistered());

    EXPECT_TRUE(SetAutostart(false));
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
    EXPECT_FALSE(IsAutostartRegistered());
    // Switching off with no value present still counts as success, since the wanted state is
    // already reached.
    EXPECT_TRUE(SetAutostart(false));
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
}

TEST_F(AutostartTest, OnReplacesAPathFromAnEarlierPlace) {
    ASSERT_TRUE(SetRunValue(HKEY_CURRENT_USER, L"\"C:\\Old Place\\TamberPptTool.exe\""));
    EXPECT_TRUE(SetAutostart(true));
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), QuotedExecutablePath());
}

// A program in a folder with spaces registers itself; the value must hold
// that path in quotes so that Windows can start it.
TEST_F(AutostartTest, PathWithSpacesIsStoredQuoted) {
    test::TempFolder folder(L"tpt autostart");
    // The copy's own name has spaces as well, so both the folder and the file part depend on the
    // quotes.
    const std::wstring copy = folder.Child(L"Tamber Ppt Tool.exe");
    const std::wstring child = test::WindowsPath(TPT_AUTOSTART_CHILD_EXE);
    ASSERT_TRUE(::CopyFileW(child.c_str(), copy.c_str(), FALSE)) << ::GetLastError();

    std::wstring error;
    test::LaunchOptions options;
    options.workingDirectory = folder.Path();
    auto process = test::TestProcess::Launch(copy, options, &error);
    ASSERT_TRUE(process) << test::Narrow(error);
    ASSERT_TRUE(process->WaitForExit(std::chrono::seconds(120)));
    EXPECT_EQ(process->ExitCode(), 0u);
    // The value must name the copy that ran, neither this test program nor the child's build
    // location.
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), L"\"" + copy + L"\"");
}

// The test prefix's HKEY_LOCAL_MACHINE is writable (Wine runs no process
// without the rights), so the real machine-wide value is set here.
TEST_F(AutostartTest, MachineWideEntryInTheRealRegistryCountsAsOn) {
    ASSERT_TRUE(
        SetRunValue(HKEY_LOCAL_MACHINE, L"\"C:\\Program Files\\Tamber\\TamberPptTool.exe\""));
    EXPECT_TRUE(IsAutostartRegistered());
    // Switching on succeeds without adding a user value, because the machine-wide entry already
    // starts the program for this user.
    EXPECT_TRUE(SetAutostart(true));
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
    EXPECT_EQ(ReadRunValue(HKEY_LOCAL_MACHINE),
              L"\"C:\\Program Files\\Tamber\\TamberPptTool.exe\"");
}

// The first four fields after the name are the starting state and the request; the rest is what
// must hold afterwards. machineWritesOff counts attempts to remove the machine-wide value,
// including refused ones.
struct MachineCase {
    const char* name;
    bool machinePresent;
    bool userPresent;
    bool elevated;
    bool on;
    bool result;
    bool userAfter;
    bool machineAfter;
    int machineWritesOff;
};

class MachineWideTest : public AutostartTest, public ::testing::WithParamInterface<MachineCase> {};

// The rights are played by the injected machine-wide writer (see FakeMachineRunKey.h).
TEST_P(MachineWideTest, RespectsTheEntryForAllUsers) {
    const MachineCase& c = GetParam();
    if (c.userPresent) {
        ASSERT_TRUE(SetRunValue(HKEY_CURRENT_USER, L"\"C:\\x\\y.exe\""));
    }
    test::FakeMachineRunKey machine;
    machine.present = c.machinePresent;
    machine.elevated = c.elevated;

    EXPECT_EQ(SetAutostart(c.on, machine.Access()), c.result);
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER).has_value(), c.userAfter);
    EXPECT_EQ(machine.present, c.machineAfter);
    EXPECT_EQ(machine.writesOn, 0) << "a machine-wide value is never written";
    EXPECT_EQ(machine.writesOff, c.machineWritesOff);
    // Where a machine-wide entry exists, a user value that was already there may stay, so the
    // exact path is checked only when switching on had to write it.
    if (c.on && !c.machinePresent) {
        EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), QuotedExecutablePath());
    }
}

// In BothOffNotElevated the user value goes, the one machine-wide removal is refused, and the
// result is false because autostart is still on. With rights, BothOffElevated clears both and
// returns true. UserOff finds no machine-wide entry and so attempts no removal there.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineWideTest,
    ::testing::Values(
        //          name                         machine user  elev   on     result userA  machA
        //          writesOff
        MachineCase{"NoneOn", false, false, false, true, true, true, false, 0},
        MachineCase{"MachineOn", true, false, false, true, true, false, true, 0},
        MachineCase{"MachineAndUserOn", true, true, false, true, true, true, true, 0},
        MachineCase{"UserOff", false, true, false, false, true, false, false, 0},
        MachineCase{"MachineOffNotElevated", true, false, false, false, false, false, true, 1},
        MachineCase{"BothOffNotElevated", true, true, false, false, false, false, true, 1},
        MachineCase{"BothOffElevated", true, true, true, false, true, false, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tpt
