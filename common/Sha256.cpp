/*
 * Computes SHA-256 digests of memory blocks and files through CNG. The constructor opens the
 * algorithm and creates the hash, data goes in through any number of Update calls, and Finish
 * gives the digest once. A failed construction leaves the hash handle empty, which makes the later
 * calls return false.
 */
#include "common/Sha256.h"

#include <vector>

namespace tpt {

namespace {
// Negative NTSTATUS values are warnings and errors; success and informational codes pass.
bool NtSuccess(NTSTATUS status) {
    return status >= 0;
}
}  // namespace

Sha256::Sha256() noexcept {
    if (!NtSuccess(
            ::BCryptOpenAlgorithmProvider(algorithm_.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        return;
    }
    // With a null object buffer CNG allocates the hash object itself.
    ::BCryptCreateHash(algorithm_.get(), hash_.put(), nullptr, 0, nullptr, 0, 0);
}

bool Sha256::Update(const void* data, size_t size) noexcept {
    if (!hash_)
        return false;
    auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));
    while (size > 0) {
        // CNG takes a 32-bit length, so larger blocks go in as pieces of at most 1 GiB.
        ULONG piece = size > 0x40000000 ? 0x40000000UL : static_cast<ULONG>(size);
        if (!NtSuccess(::BCryptHashData(hash_.get(), bytes, piece, 0)))
            return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool Sha256::Finish(Sha256Digest& digest) noexcept {
    if (!hash_)
        return false;
    bool done = NtSuccess(
        ::BCryptFinishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0));
    // A finished hash takes no more data; dropping the handle makes further Update and Finish
    // calls return false.
    hash_.reset();
    return done;
}

bool Sha256Of(const void* data, size_t size, Sha256Digest& digest) noexcept {
    Sha256 hash;
    // With size 0 the update loop does not run, and the result is the digest of empty input.
    return hash.Update(data, size) && hash.Finish(digest);
}

bool Sha256OfFile(const std::wstring& path, Sha256Digest& digest, uint64_t& size) {
    size = 0;
    // Sharing for reading only: the open fails while another handle has write access, and nobody
    // can open the file for writing until hashing ends.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                                  nullptr));
    if (!file)
        return false;
    Sha256 hash;
    if (!hash.ok())
        return false;
    std::vector<uint8_t> buffer(256 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read,
                        nullptr)) {
            return false;
        }
        // A successful read of zero bytes is the end of the file.
        if (read == 0)
            break;
        if (!hash.Update(buffer.data(), read))
            return false;
        // Counts the bytes hashed so far, so after a failure size may hold a partial length.
        size += read;
    }
    return hash.Finish(digest);
}

}  // namespace tpt
