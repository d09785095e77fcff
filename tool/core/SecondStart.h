#pragma once
// What a resident start does when the single-instance mark is there: the
// outcome of CreateMutexW, this start's integrity and the running copy's
// (elevated or not) and whether the settings were asked for. A copy that runs
// at another integrity level still counts as running: one started elevated
// makes its mark out of reach of a normal start (ERROR_ACCESS_DENIED), and the
// two would otherwise draw two overlay sets, turn every page twice and save
// the same kept ink.

#include <windows.h>

#include <optional>

#include "tool/show/ShowIntegrity.h"

namespace tpt {

enum class InstanceMark {
    Created,        // no other copy holds it: this one is resident
    AlreadyExists,  // another copy holds it
    AccessDenied,   // another copy holds it, made at another integrity level or by another user
    Failed,         // none could be made for another reason: this one goes on as resident
};

// mutex: what CreateMutexW returned; error: GetLastError right after it.
InstanceMark ClassifyInstanceMark(HANDLE mutex, DWORD error) noexcept;

enum class SecondStart {
    Resident,  // becomes the resident copy
    // Another copy runs: the settings are asked of it (when asked for), else
    // nothing is said, as for any start while the tool runs.
    HandOver,
    // This start is elevated above the copy that runs: it says that copy
    // stays the one running (kElevatedStartText), unless it hands the
    // settings over, which reach a copy below it.
    SayRunning,
    // The copy that runs is elevated above this start, whose request for the
    // settings Windows does not let through: it says where they are
    // (kSettingsOutOfReachText).
    SaySettingsOutOfReach,
};

struct SecondStartFacts {
    InstanceMark mark = InstanceMark::Created;
    bool settings = false;  // --settings
    IntegrityReading self;  // this process
    // The running copy, found by its control window; nothing when none is
    // found (it is still starting, or it is ending).
    std::optional<IntegrityReading> resident;
};

SecondStart DecideSecondStart(const SecondStartFacts& facts) noexcept;

extern const wchar_t kElevatedStartText[];
extern const wchar_t kSettingsOutOfReachText[];

}  // namespace tpt
