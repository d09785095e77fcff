#pragma once
// The check record the update site publishes in v.txt after the version line:
//
//   1.4.2
//   sha256 <64 hex digits of the program file>
//   size <bytes of the program file>
//   sig <128 hex digits: ECDSA P-256 r then s>
//
// The signature covers kSignedMessagePrefix + version + the digest and size in
// canonical form (lower-case hex, decimal without leading zeros); see
// SignedMessage. Older readers only look at the first line.

#include <cstdint>
#include <string>

#include "common/Sha256.h"

namespace tpt {

extern const char kSignedMessagePrefix[];  // "TamberPptTool-update-v1\nversion="

// Most bytes either program reads of the site's v.txt.
inline constexpr uint64_t kVersionTextLimit = 64 * 1024;

struct UpdateRecord {
    std::wstring versionText;  // the first line, trimmed
    Sha256Digest sha256{};
    uint64_t size = 0;
    bool hasSignature = false;
    uint8_t signature[64] = {};
};

// The first line of a version text, without its line break and trimmed.
std::wstring VersionLineOf(const std::wstring& text);

// False when sha256 or size is missing, malformed or given twice, size is 0,
// or a sig line is malformed.
bool ParseUpdateRecord(const std::wstring& body, UpdateRecord& record);

std::string SignedMessage(const UpdateRecord& record);

// publicKeyHex: 128 hex digits (X then Y). An empty key checks nothing more
// than the parse did; a key requires a signature that verifies.
bool VerifyUpdateRecord(const UpdateRecord& record, const std::string& publicKeyHex);

// The site's v.txt as an offer this build takes: its check record parses and,
// with a publisher key, its signature verifies. What both programs ask of a
// newer version before they act on it.
bool AcceptUpdateRecord(const std::wstring& body, const std::string& publicKeyHex,
                        UpdateRecord& record);

bool VerifyEcdsaP256(const std::string& publicKeyHex, const std::string& message,
                     const uint8_t (&signature)[64]);

// Hex helpers: HexDecode accepts either case and needs exactly out.size()*2 digits.
bool HexDecode(const std::wstring& hex, uint8_t* out, size_t outSize);
std::string HexEncode(const uint8_t* bytes, size_t size);

}  // namespace tpt
