/*
 * Copies the current dialog services when constructed and assigns them back when destroyed.
 */
#include "ServicesOverride.h"

namespace tpt::test {

ServicesOverride::ServicesOverride() : saved_(CurrentSettingsDialogServices()) {}

ServicesOverride::~ServicesOverride() {
    CurrentSettingsDialogServices() = saved_;
}

}  // namespace tpt::test
