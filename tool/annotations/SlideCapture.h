#pragma once
// The slide as the show window draws it, without whatever lies above it (the
// overlays, the ink): the window is asked for its own picture. Runs on any
// thread; the show's program may take a moment to answer.
//
// PrintWindow with PW_RENDERFULLCONTENT hands over the content the desktop
// compositor holds for the window, which covers slide shows drawn with
// DirectX. Where that leaves the picture untouched (a system without the
// compositor's help, as under Wine), the window's own device context is read
// instead: that too holds only the window's pixels, never the overlays'.

#include <windows.h>

#include <optional>

#include "tool/annotations/AnnotatedPicture.h"

namespace tpt {

class SlideCapture {
  public:
    // The window's picture at its own size, opaque; none when the window is
    // gone or gave nothing.
    static std::optional<Pixels> Take(HWND window);
};

}  // namespace tpt
