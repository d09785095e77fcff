#pragma once
// The board's window: it covers the show's monitor under the ink canvas while
// the board is up. It takes the clicks the canvas lets through (the pointer
// tool), so that none reaches the show beneath.

#include "tool/board/BoardLook.h"
#include "tool/layered/LayeredWindow.h"

namespace tpt {

class BoardWindow : public LayeredWindow {
  public:
    void SetLook(const BoardLook& newLook);
    const BoardLook& Look() const noexcept { return look; }

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override;

  private:
    BoardLook look;
};

}  // namespace tpt
