#pragma once
// Named points of an update, from the download to the version record. The
// product passes straight through them; the test build of the updater can
// end its own process at one of them, as a kill or a power cut would, to
// show that every point leaves a folder the next run can put right.

#include <cstdint>

namespace tpt {

enum class UpdateStep : int32_t {
    DownloadBegun,   // the first piece of the new program is on disk
    Downloaded,      // the ".new" file is complete
    Verified,        // it is an executable with the announced digest and size
    InstanceClosed,  // the running program was asked to close
    OldKept,         // the ".old" name holds the program too (or only, where links fail)
    NewPlaced,       // the new file has the program's name
    OldRemoved,      // the ".old" file is gone
    VersionStaged,   // the ".tmp" version record is written
    VersionWritten,  // v.txt holds the new version
};

inline constexpr UpdateStep kAllUpdateSteps[] = {
    UpdateStep::DownloadBegun,  UpdateStep::Downloaded,    UpdateStep::Verified,
    UpdateStep::InstanceClosed, UpdateStep::OldKept,       UpdateStep::NewPlaced,
    UpdateStep::OldRemoved,     UpdateStep::VersionStaged, UpdateStep::VersionWritten,
};

// "download-begun", "downloaded", … as a test names a step.
const wchar_t* UpdateStepName(UpdateStep step) noexcept;

using UpdateStepHook = void (*)(UpdateStep step) noexcept;
// Installed once at start-up, before the worker runs; none in the product.
void SetUpdateStepHook(UpdateStepHook hook) noexcept;
void PassStep(UpdateStep step) noexcept;

}  // namespace tpt
