/*
 * Turns each step an update passes into a log line and then, if a hook is installed, a call of it
 * on the same thread.
 */
#include "updater/UpdateSteps.h"

#include <atomic>
#include <string>

#include "common/Log.h"

namespace tpt {

namespace {
// Null means no hook; atomic, as start-up code stores it and the worker loads it.
std::atomic<UpdateStepHook> stepHook{nullptr};
}

const wchar_t* UpdateStepName(UpdateStep step) noexcept {
    switch (step) {
        case UpdateStep::DownloadBegun:
            return L"download-begun";
        case UpdateStep::Downloaded:
            return L"downloaded";
        case UpdateStep::Verified:
            return L"verified";
        case UpdateStep::InstanceClosed:
            return L"instance-closed";
        case UpdateStep::OldKept:
            return L"old-kept";
        case UpdateStep::NewPlaced:
            return L"new-placed";
        case UpdateStep::OldRemoved:
            return L"old-removed";
        case UpdateStep::VersionStaged:
            return L"version-staged";
        case UpdateStep::VersionWritten:
            return L"version-written";
    }
    // Reached only by a value that is no enumerator; PassStep then logs a bare "step: ".
    return L"";
}

void SetUpdateStepHook(UpdateStepHook hook) noexcept {
    stepHook.store(hook);
}

void PassStep(UpdateStep step) noexcept {
    // Logged first, since the hook may end the process and the log should still name the step.
    Log::Write(std::wstring(L"step: ") + UpdateStepName(step));
    // Loaded once, so the pointer tested is the one called.
    if (UpdateStepHook hook = stepHook.load())
        hook(step);
}

}  // namespace tpt
