#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "FakeMachineRunKey.h"
#include "RunValueBackup.h"
#include "TempFolder.h"
#include "TestMain.h"
#include "common/Autostart.h"
#include "common/Version.h"
#include "common/WinHandles.h"

namespace tpt {
namespace {

using test::ReadRunValue;

class AutostartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(WriteRunValue(HKEY_CURRENT_USER, L"", false));
        WriteRunValue(HKEY_LOCAL_MACHINE, L"", false);
    }
    test::RunValueBackup registry_;
};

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
    EXPECT_EQ(test::RunValueByteCount(HKEY_CURRENT_USER), (quoted.size() + 1) * sizeof(wchar_t));
    EXPECT_TRUE(RunValueExists(HKEY_CURRENT_USER));
    EXPECT_FALSE(RunValueExists(HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(IsAutostartRegistered());

    EXPECT_TRUE(SetAutostart(false));
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
    EXPECT_FALSE(IsAutostartRegistered());
    EXPECT_TRUE(SetAutostart(false));
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
}

TEST_F(AutostartTest, OnReplacesAPathFromAnEarlierPlace) {
    ASSERT_TRUE(WriteRunValue(HKEY_CURRENT_USER, L"\"C:\\Old Place\\TamberPptTool.exe\"", true));
    EXPECT_TRUE(SetAutostart(true));
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), QuotedExecutablePath());
}

// A copy of this test program in a folder with spaces registers itself; the
// value must hold that path in quotes so that Windows can start it.
TEST_F(AutostartTest, PathWithSpacesIsStoredQuoted) {
    test::TempFolder folder(L"tpt autostart");
    const std::wstring copy = folder.Child(L"Tamber Ppt Tool.exe");
    ASSERT_TRUE(::CopyFileW(ModulePath().c_str(), copy.c_str(), FALSE)) << ::GetLastError();

    std::wstring commandLine = L"\"" + copy + L"\" " + test::kRegisterAutostartSwitch;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, folder.path().c_str(), &startup, &info))
        << ::GetLastError();
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 120000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), L"\"" + copy + L"\"");
}

TEST_F(AutostartTest, MachineWideEntryInTheRealRegistryCountsAsOn) {
    if (!WriteRunValue(HKEY_LOCAL_MACHINE, L"\"C:\\Program Files\\Tamber\\TamberPptTool.exe\"",
                       true)) {
        GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable here";
    }
    EXPECT_TRUE(IsAutostartRegistered());
    EXPECT_TRUE(SetAutostart(true));
    EXPECT_FALSE(ReadRunValue(HKEY_CURRENT_USER));
    EXPECT_EQ(ReadRunValue(HKEY_LOCAL_MACHINE),
              L"\"C:\\Program Files\\Tamber\\TamberPptTool.exe\"");
}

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
        ASSERT_TRUE(WriteRunValue(HKEY_CURRENT_USER, L"\"C:\\x\\y.exe\"", true));
    }
    test::FakeMachineRunKey machine;
    machine.present = c.machinePresent;
    machine.elevated = c.elevated;

    EXPECT_EQ(SetAutostart(c.on, machine.Access()), c.result);
    EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER).has_value(), c.userAfter);
    EXPECT_EQ(machine.present, c.machineAfter);
    EXPECT_EQ(machine.writesOn, 0) << "a machine-wide value is never written";
    EXPECT_EQ(machine.writesOff, c.machineWritesOff);
    if (c.on && !c.machinePresent) {
        EXPECT_EQ(ReadRunValue(HKEY_CURRENT_USER), QuotedExecutablePath());
    }
}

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
