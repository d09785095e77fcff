/*
 * Turns the text of an update record into parsed values and checks the signature over them.
 * AcceptUpdateRecord runs the whole path: ParseUpdateRecord fills a local record,
 * VerifyUpdateRecord rebuilds the signed text from the parsed values through SignedMessage, and
 * VerifyEcdsaP256 checks that text with Windows CNG. The hex helpers serve both directions,
 * reading digests, signatures and keys and writing the digest back in canonical form. The parse
 * must come first, because the signature covers the values and not the raw lines.
 */
#include "common/UpdateRecord.h"

#include "common/StrUtil.h"

#include <vector>

#include "common/HttpFetch.h"
#include "common/WinHandles.h"

namespace tpt {

// The signer must produce the same bytes, so a change here makes existing signatures fail. The
// extern declaration in the header gives this constant external linkage.
const char kSignedMessagePrefix[] = "TamberPptTool-update-v1\nversion=";

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == 0xFEFF || iswspace(c);
}

std::wstring Trim(const std::wstring& s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Twenty digits are enough for UINT64_MAX, 18446744073709551615. On failure value keeps what it
// had.
bool ParseDecimal(const std::wstring& text, uint64_t& value) {
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        uint64_t digit = static_cast<uint64_t>(c - L'0');
        // Tests before multiplying, so v cannot wrap. With v = 1844674407370955161, a next digit 5
        // passes (the limit is that same number), while 6 lowers the limit to 1844674407370955160
        // and is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

}  // namespace

// A bad digit part way leaves the earlier bytes in out, so use the buffer only after true. The
// pair "3f" gives 3 * 16 + 15 = 63.
bool HexDecode(const std::wstring& hex, uint8_t* out, size_t outSize) {
    if (hex.size() != outSize * 2)
        return false;
    for (size_t i = 0; i < outSize; ++i) {
        int hi = HexDigitValue(hex[2 * i]);
        int lo = HexDigitValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

std::string HexEncode(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

std::wstring VersionLineOf(const std::wstring& text) {
    // The trimming drops a byte-order mark and blank lines before the version.
    std::wstring trimmed = Trim(text);
    // The second trim removes the carriage return that a CRLF line end leaves behind.
    return Trim(trimmed.substr(0, trimmed.find(L'\n')));
}

bool ParseUpdateRecord(const std::wstring& body, UpdateRecord& record) {
    UpdateRecord parsed;
    std::wstring text = Trim(body);
    // A text of one line gives npos here: the loop is skipped and the record fails below for want
    // of a digest.
    size_t lineEnd = text.find(L'\n');
    parsed.versionText = Trim(text.substr(0, lineEnd));
    bool haveDigest = false;
    bool haveSize = false;
    while (lineEnd != std::wstring::npos) {
        size_t start = lineEnd + 1;
        // Moves to the next line before any continue, so a blank line cannot stall the loop.
        lineEnd = text.find(L'\n', start);
        std::wstring line = Trim(text.substr(
            start, lineEnd == std::wstring::npos ? std::wstring::npos : lineEnd - start));
        if (line.empty())
            continue;
        // The line is trimmed, so a gap is never at position 0. A key without a value gets an
        // empty string, which the digest, size and signature checks all refuse.
        size_t gap = line.find_first_of(L" \t");
        std::wstring key = line.substr(0, gap);
        std::wstring value = gap == std::wstring::npos ? std::wstring() : Trim(line.substr(gap));
        if (key == L"sha256") {
            if (haveDigest || !HexDecode(value, parsed.sha256.data(), parsed.sha256.size()))
                return false;
            haveDigest = true;
        } else if (key == L"size") {
            // A size of 0 would lift the download's byte limit.
            if (haveSize || !ParseDecimal(value, parsed.size) || parsed.size == 0)
                return false;
            haveSize = true;
        } else if (key == L"sig") {
            // A repeated signature is refused like a repeated digest or size. A record with none
            // still parses; VerifyUpdateRecord decides whether that is enough.
            if (parsed.hasSignature ||
                !HexDecode(value, parsed.signature, sizeof(parsed.signature))) {
                return false;
            }
            parsed.hasSignature = true;
        }
        // Other lines are left for later formats.
    }
    if (parsed.versionText.empty() || !haveDigest || !haveSize)
        return false;
    // Assigned only after every check, so a failed parse leaves the caller's record untouched.
    record = parsed;
    return true;
}

// Formatting from parsed values makes the spelling in the file irrelevant: "size 007" is signed as
// "size=7", and upper-case digest digits become lower case.
std::string SignedMessage(const UpdateRecord& record) {
    std::string message = kSignedMessagePrefix;
    message += WideToUtf8(record.versionText);
    message += "\nsha256=";
    message += HexEncode(record.sha256.data(), record.sha256.size());
    message += "\nsize=";
    message += std::to_string(record.size);
    message += "\n";
    return message;
}

bool VerifyUpdateRecord(const UpdateRecord& record, const std::string& publicKeyHex) {
    if (publicKeyHex.empty())
        return true;
    if (!record.hasSignature)
        return false;
    return VerifyEcdsaP256(publicKeyHex, SignedMessage(record), record.signature);
}

bool AcceptUpdateRecord(const std::wstring& body, const std::string& publicKeyHex,
                        UpdateRecord& record) {
    UpdateRecord parsed;
    if (!ParseUpdateRecord(body, parsed) || !VerifyUpdateRecord(parsed, publicKeyHex))
        return false;
    record = parsed;
    return true;
}

bool VerifyEcdsaP256(const std::string& publicKeyHex, const std::string& message,
                     const uint8_t (&signature)[64]) {
    // Bytes in each of X and Y. CNG expects the header followed directly by X and then Y, which is
    // the order of the hex key.
    constexpr size_t kCoordinate = 32;
    std::vector<uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinate);
    auto* header = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
    header->dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    header->cbKey = kCoordinate;
    std::wstring keyHex(publicKeyHex.begin(), publicKeyHex.end());
    if (!HexDecode(keyHex, blob.data() + sizeof(BCRYPT_ECCKEY_BLOB), 2 * kCoordinate))
        return false;

    Sha256Digest digest;
    // BCryptVerifySignature takes the hash of the message, not the message itself.
    if (!Sha256Of(message.data(), message.size(), digest))
        return false;

    UniqueBcryptAlg algorithm;
    if (::BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) <
        0) {
        return false;
    }
    // Declared after algorithm, so it is destroyed before the provider closes.
    UniqueBcryptKey key;
    if (::BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.put(),
                              blob.data(), static_cast<ULONG>(blob.size()), 0) < 0) {
        return false;
    }
    NTSTATUS status = ::BCryptVerifySignature(key.get(), nullptr, digest.data(),
                                              static_cast<ULONG>(digest.size()),
                                              const_cast<PUCHAR>(signature), sizeof(signature), 0);
    // NTSTATUS failures are negative, and a signature that does not match is one of them.
    return status >= 0;
}

}  // namespace tpt
