/*
 * Adds a DER certificate to the Root system store on construction and takes it out again in
 * Remove, which the destructor also calls. added_ ties the two together: it is set when the add
 * succeeds and cleared once a search no longer finds the certificate. A failed Remove can
 * therefore be repeated, and a second one after success does nothing.
 */
#include "TestCaTrust.h"

#include <windows.h>
#include <wincrypt.h>

#include "common/WinHandles.h"

namespace tpt::test {

namespace {

// A missing or empty file, one above 1 MiB (1 << 20 bytes) or a short read all give an empty
// vector, the one case callers must test.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return bytes;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > 1 << 20)
        return bytes;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size()) {
        bytes.clear();
    }
    return bytes;
}

}  // namespace

TestCaTrust::TestCaTrust(const std::wstring& derPath) : der_(ReadAll(derPath)) {
    if (!der_.empty()) {
        added_ = ::CertAddEncodedCertificateToSystemStoreW(L"Root", der_.data(),
                                                           static_cast<DWORD>(der_.size()));
    }
}

TestCaTrust::~TestCaTrust() {
    Remove();
}

bool TestCaTrust::Remove() {
    if (!added_)
        return true;
    UniqueCertContext ca(::CertCreateCertificateContext(X509_ASN_ENCODING, der_.data(),
                                                        static_cast<DWORD>(der_.size())));
    // Wine's system store "Root" is read-only; the added certificate lives in
    // the registry store behind it.
    UniqueRegKey key;
    if (!ca || ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\SystemCertificates\\Root",
                               0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
        return false;
    }
    // The store works on the open key; being declared after it, the store is closed first.
    UniqueCertStore store(::CertOpenStore(CERT_STORE_PROV_REG, 0, 0, 0, key.get()));
    if (!store)
        return false;
    UniqueCertContext found(::CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0,
                                                         CERT_FIND_EXISTING, ca.get(), nullptr));
    // The delete call frees the context even when it fails, so ownership is given up with
    // release().
    if (found)
        ::CertDeleteCertificateFromStore(found.release());
    // A fresh search, not the delete's return value, decides the result.
    UniqueCertContext still(::CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0,
                                                         CERT_FIND_EXISTING, ca.get(), nullptr));
    if (still)
        return false;
    added_ = false;
    return true;
}

}  // namespace tpt::test
