#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/Paint.h"
#include "common/WinHandles.h"
#include "updater/UpdaterWindow.h"

namespace {

// The loopback HTTPS server's CA, trusted by this build tree's Wine prefix
// only while the tests run (the updater started as a child process sees it too).
class TestCaTrust {
  public:
    TestCaTrust() {
        std::wstring path = tpt::test::Env("TPT_TEST_CA_DER");
        if (!path.empty())
            der_ = tpt::test::ReadBytes(path);
        if (!der_.empty()) {
            added_ = ::CertAddEncodedCertificateToSystemStoreW(L"Root", der_.data(),
                                                               static_cast<DWORD>(der_.size()));
        }
    }
    ~TestCaTrust() {
        if (!added_)
            return;
        tpt::UniqueCertContext ca(::CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(),
                                                                 static_cast<DWORD>(der_.size())));
        // Wine's system store "Root" is read-only; the added certificate lives
        // in the registry store behind it.
        tpt::UniqueRegKey key;
        if (!ca ||
            ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\SystemCertificates\\Root", 0,
                            KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
            return;
        }
        tpt::UniqueCertStore store(::CertOpenStore(CERT_STORE_PROV_REG, 0, 0, 0, key.get()));
        if (!store)
            return;
        tpt::UniqueCertContext found(::CertFindCertificateInStore(
            store.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ca.get(), nullptr));
        if (found)
            ::CertDeleteCertificateFromStore(found.release());
    }
    TestCaTrust(const TestCaTrust&) = delete;
    TestCaTrust& operator=(const TestCaTrust&) = delete;

  private:
    std::vector<uint8_t> der_;
    bool added_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tpt::GdiplusSession gdiplus;
    if (!gdiplus.ok() || !tpt::RegisterUpdaterClass(::GetModuleHandleW(nullptr))) {
        fprintf(stderr, "GDI+ or the updater window class could not be set up\n");
        return 1;
    }
    TestCaTrust trust;
    return RUN_ALL_TESTS();
}
