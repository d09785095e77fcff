#pragma once
// What the updater window shows for a status, drawn in the test process by
// the updater's own painting code, so that a capture of a real updater
// window of another process can be told apart by its status line. Free of
// GoogleTest and of other test helpers: the end-to-end tests use it too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "updater/UpdaterState.h"

namespace tpt::test {

// A status as the worker leaves it for a folder that records `installed`
// and a site that offers `offered` (either may be empty).
UpdateStatus UpdaterStatus(UpdatePhase phase, const std::wstring& message,
                           const std::wstring& installed, const std::wstring& offered);

// The whole window, no button lit: kUpdaterWidth x kUpdaterHeight pixels,
// rows top-down, 0xFFRRGGBB; empty when drawing failed.
std::vector<uint32_t> DrawUpdaterPixels(const UpdateStatus& status);

// Pixels where some colour channel differs by more than tolerance (alpha is
// ignored); every pixel and one more when the sizes differ or either is empty.
size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                       int tolerance = 24);

}  // namespace tpt::test
