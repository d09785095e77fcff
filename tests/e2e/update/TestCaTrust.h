#pragma once
// The loopback site's throwaway CA, trusted by this build tree's Wine prefix
// only while the test program runs: programs started meanwhile (the tool and
// the updater) accept the site's "localhost" certificate. Removed again at
// the end.

#include <cstdint>
#include <string>
#include <vector>

namespace tpt::test {

class TestCaTrust {
  public:
    // derPath: the CA certificate (DER) as a Windows path.
    explicit TestCaTrust(const std::wstring& derPath);
    ~TestCaTrust();
    TestCaTrust(const TestCaTrust&) = delete;
    TestCaTrust& operator=(const TestCaTrust&) = delete;
    bool added() const noexcept { return added_; }
    // Takes the CA out of the prefix again; true when it is no longer there.
    bool Remove();

  private:
    std::vector<uint8_t> der_;
    bool added_ = false;
};

}  // namespace tpt::test
