/*
 * Writes a Run value for the whole machine, then replaces the key's DACL with one that denies
 * writing, until the destructor undoes both. The value has to be written before the lock and
 * deleted after the old DACL is back. locked_ tells the destructor whether there is a DACL to
 * restore.
 */
#include "LockedMachineRunKey.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include "common/Autostart.h"
#include "common/WinHandles.h"
#include "support/RunValue.h"

namespace tpt::test {

LockedMachineRunKey::LockedMachineRunKey() {
    EXPECT_TRUE(SetRunValue(HKEY_LOCAL_MACHINE, L"\"C:\\Program Files\\T\\T.exe\""));
    UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, READ_CONTROL | WRITE_DAC, key.put()) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot open the machine Run key";
        return;
    }
    // The first call passes no buffer and yields the size to allocate.
    DWORD size = 0;
    ::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    original_.resize(size);
    if (::RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, original_.data(), &size) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot read the Run key's security";
        original_.clear();
        return;
    }
    UniqueLocalMem denied;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;KW;;;WD)(A;;KA;;;WD)",
                                                           SDDL_REVISION_1, &descriptor, nullptr);
    // The conversion allocates the descriptor, and denied frees it at the end of the constructor.
    denied.reset(descriptor);
    locked_ = descriptor && ::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor) ==
                                ERROR_SUCCESS;
    EXPECT_TRUE(locked_);
    UniqueRegKey probe;
    // Proves that the deny entry wins over the full access granted after it.
    EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, probe.put()),
              ERROR_SUCCESS)
        << "the lock does not hold";
}

LockedMachineRunKey::~LockedMachineRunKey() {
    if (locked_) {
        // KW also denies READ_CONTROL, so the key is opened for WRITE_DAC alone.
        UniqueRegKey key;
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, WRITE_DAC, key.put());
        EXPECT_EQ(::RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, original_.data()),
                  ERROR_SUCCESS);
    }
    DeleteRunValue(HKEY_LOCAL_MACHINE);
}

}  // namespace tpt::test
