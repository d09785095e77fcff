#pragma once

namespace tpt {

// The tool chosen on the tool bar.
enum class InkMode : int { None = 0, Pen = 1, Eraser = 2 };

}  // namespace tpt
