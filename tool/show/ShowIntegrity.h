#pragma once
// Whether a slide show runs with more rights than the tool: a show started as
// administrator (a higher integrity level) takes none of the tool's keys, as
// Windows drops input from a lower level silently, and its automation is out
// of reach.

#include <windows.h>

#include <optional>

namespace tpt {

// What could be read of a process's integrity level.
struct IntegrityReading {
    std::optional<DWORD> level;  // its mandatory label's RID (SECURITY_MANDATORY_*_RID)
    // Its token could not be opened for a query: a lower process is refused
    // the token of an elevated one.
    bool refused = false;
};

// Whether the show's process stands above the tool's: its level higher, or
// its token refused to a tool below the high level. Unknown levels stand for
// nothing.
bool ShowOutranksTool(const IntegrityReading& show, const IntegrityReading& tool) noexcept;

// The reading of a process (0: this one).
IntegrityReading ReadIntegrity(DWORD processId);

}  // namespace tpt
