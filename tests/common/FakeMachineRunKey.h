#pragma once
// Registry access for SetAutostart with a machine-wide Run value played in
// memory. Wine processes are never elevated, yet Wine lets a test write this
// prefix's HKEY_LOCAL_MACHINE, so the real registry cannot show the decision
// between "elevated" and "not elevated". The per-user side stays the real
// registry.

#include <windows.h>

#include <string>

#include "common/Autostart.h"

namespace tpt::test {

struct FakeMachineRunKey {
    bool present = false;
    bool elevated = false;
    int writesOn = 0;   // attempts to create the machine-wide value
    int writesOff = 0;  // attempts to remove it

    RunKeyAccess Access() {
        RunKeyAccess access;
        access.exists = [this](HKEY root) {
            return root == HKEY_LOCAL_MACHINE ? present : RunValueExists(root);
        };
        access.write = [this](HKEY root, const std::wstring& data, bool on) {
            if (root != HKEY_LOCAL_MACHINE)
                return WriteRunValue(root, data, on);
            ++(on ? writesOn : writesOff);
            // Without administrator rights the key cannot be opened for writing.
            if (!elevated)
                return false;
            present = on;
            return true;
        };
        return access;
    }
};

}  // namespace tpt::test
