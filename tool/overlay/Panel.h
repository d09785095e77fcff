#pragma once
// A pop-up that opens next to a tool bar button and closes when the user
// draws, picks another tool or turns the page.

#include "tool/overlay/ButtonBar.h"

namespace tpt {

class Panel : public ButtonBar {
  public:
    // Puts the panel in its opening state and lays it out for a monitor of
    // height h at dpi; called each time before it is shown.
    virtual void PrepareToOpen(int h, int dpi) = 0;
};

}  // namespace tpt
