#pragma once
// Start-up of the updater: command line, GDI+, theme colour, window, worker
// thread and message loop.

#include <windows.h>

#include <string>

#include "common/WinHandles.h"
#include "updater/UpdateFiles.h"

namespace tpt {

struct UpdaterBuild {
    const wchar_t* baseUrl;  // the built-in update site
    const char* publicKey;   // the publisher key, "" for none
    // Whether this process runs elevated: IsProcessElevated, or the test build's
    // seam (Wine gives every process a full token).
    bool (*isElevated)() noexcept = nullptr;
    // How the swap links the program to ".old": MakeHardLink, or the test build's
    // seam that plays a drive without hard links.
    HardLinkMaker makeLink = nullptr;
    // How an elevated updater reads the owner and DACL of the program's folder
    // and file: ReadFileSecurity, or the test build's seam (Wine makes every
    // file the user's and keeps no descriptor that is set).
    DWORD (*readSecurity)(const std::wstring& path, UniqueLocalMem& descriptor) = nullptr;
};

// The whole updater process; returns its exit code.
int RunUpdater(HINSTANCE instance, const UpdaterBuild& build);

}  // namespace tpt
