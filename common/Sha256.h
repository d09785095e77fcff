#pragma once
// SHA-256 through Windows CNG, fed piece by piece so a large file never has
// to be held in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/WinHandles.h"

namespace tpt {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
  public:
    Sha256() noexcept;
    bool ok() const noexcept { return static_cast<bool>(hash_); }
    bool Update(const void* data, size_t size) noexcept;
    bool Finish(Sha256Digest& digest) noexcept;

  private:
    UniqueBcryptAlg algorithm_;
    UniqueBcryptHash hash_;
};

bool Sha256Of(const void* data, size_t size, Sha256Digest& digest) noexcept;
// Streams the file through the hash; size receives its length in bytes.
bool Sha256OfFile(const std::wstring& path, Sha256Digest& digest, uint64_t& size);

}  // namespace tpt
