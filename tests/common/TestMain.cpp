/*
 * Runs the GoogleTest suite, or, when the switch from TestMain.h is the sole argument, only calls
 * SetAutostart(true) and exits 0 on success, 1 on failure.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "TestMain.h"
#include "common/Autostart.h"
#include "common/WinHandles.h"

int main(int argc, char** argv) {
    int count = 0;
    tpt::UniqueLocalMem args(::CommandLineToArgvW(::GetCommandLineW(), &count));
    auto* wide = static_cast<wchar_t**>(args.get());
    if (wide && count == 2 && std::wstring(wide[1]) == tpt::test::kRegisterAutostartSwitch) {
        return tpt::SetAutostart(true) ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
