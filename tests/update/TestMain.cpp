#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/Paint.h"
#include "updater/UpdaterWindow.h"

namespace {

// The loopback HTTPS server's CA, trusted by this build tree's Wine prefix only.
void TrustTestCa() {
    std::wstring path = tpt::test::Env("TPT_TEST_CA_DER");
    if (path.empty()) return;
    std::vector<uint8_t> der = tpt::test::ReadBytes(path);
    if (der.empty()) return;
    ::CertAddEncodedCertificateToSystemStoreW(L"Root", der.data(), static_cast<DWORD>(der.size()));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tpt::GdiplusSession gdiplus;
    if (!gdiplus.ok() || !tpt::RegisterUpdaterClass(::GetModuleHandleW(nullptr))) {
        fprintf(stderr, "GDI+ or the updater window class could not be set up\n");
        return 1;
    }
    TrustTestCa();
    return RUN_ALL_TESTS();
}
