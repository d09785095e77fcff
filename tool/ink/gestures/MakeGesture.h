#pragma once
// The gesture a press begins, from the tool, the pen kind and what the press is for
// (PressRole): the one place that tells the kinds apart.

#include "common/Settings.h"
#include "tool/ink/InkMode.h"
#include "tool/ink/gestures/Gesture.h"
#include "tool/ink/gestures/GestureHost.h"

#include <memory>

namespace tpt {

// Null where the press does nothing (the pointer tool).
std::unique_ptr<Gesture> MakeGesture(GestureHost& host, InkMode mode, PenKind kind,
                                     const PointerEvent& press);

}  // namespace tpt
