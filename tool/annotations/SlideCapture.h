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
//
// PrintWindow waits for the show's program with no deadline, so it is made on
// a thread of its own: a show that does not give its picture within kAnswerMs
// (or that Windows already takes as hung) gives none and is not waited for;
// while that thread still waits, the show gives no more pictures.

#include <windows.h>

#include <optional>

#include "tool/annotations/AnnotatedPicture.h"

namespace tpt {

enum class SlideCaptureFailure {
    Gone,          // no such window (any more), or no size
    NotAnswering,  // the window's program did not answer in time (it hangs)
    NoPicture,     // the window gave nothing, or no memory for it
};

class SlideCapture {
  public:
    // How long the show's program may take to answer before it is taken as hung.
    static constexpr UINT kAnswerMs = 1500;

    // The window's picture at its own size, opaque; none when the window is
    // gone, does not answer or gave nothing (failure, when given, says which).
    static std::optional<Pixels> Take(HWND window, SlideCaptureFailure* failure = nullptr);
};

}  // namespace tpt
