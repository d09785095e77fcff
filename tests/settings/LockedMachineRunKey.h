#pragma once
// The all-users case for real: a machine-wide Run value that this user may
// not change (the Run key denies setting values to everyone) for one scope.

#include <windows.h>

#include <vector>

namespace tpt::test {

class LockedMachineRunKey {
  public:
    LockedMachineRunKey();
    ~LockedMachineRunKey();
    LockedMachineRunKey(const LockedMachineRunKey&) = delete;
    LockedMachineRunKey& operator=(const LockedMachineRunKey&) = delete;

  private:
    std::vector<BYTE> original_;
    bool locked_ = false;
};

}  // namespace tpt::test
