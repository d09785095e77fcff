#pragma once
// Replaces the settings window's dialogs for one scope and restores the
// ones before (initially the real dialogs).

#include "tool/settings/SettingsDialogServices.h"

namespace tpt::test {

class ServicesOverride {
  public:
    ServicesOverride();
    ~ServicesOverride();
    ServicesOverride(const ServicesOverride&) = delete;
    ServicesOverride& operator=(const ServicesOverride&) = delete;
    SettingsDialogServices& services() { return CurrentSettingsDialogServices(); }

  private:
    SettingsDialogServices saved_;
};

}  // namespace tpt::test
