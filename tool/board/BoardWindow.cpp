/*
 * Keeps the look and redraws only when it differs; painting fills the whole window, whatever the
 * clip.
 */
#include "tool/board/BoardWindow.h"

namespace tpt {

void BoardWindow::SetLook(const BoardLook& newLook) {
    if (newLook == look)
        return;
    look = newLook;
    Redraw();
}

void BoardWindow::Paint(Gdiplus::Graphics& graphics, const RECT&) {
    PaintBoard(graphics, look, Width(), Height());
}

}  // namespace tpt
