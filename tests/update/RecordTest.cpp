// The check record of v.txt and its signature, against vectors made by
// openssl (publish-update.sh) at test time.

#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "updater/UpdateFiles.h"
#include "common/UpdateRecord.h"

namespace tpt {
namespace {

using test::Env;

// Loads the signed v.txt and two public keys from the environment. The record is signed for keyA,
// while keyB serves as the wrong key. A failed assertion in SetUp keeps the test body from
// running, so the tests can rely on a record that is not empty.
class SignedVectors : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = Env("TPT_UPDATE_VECTOR_DIR");
        ASSERT_FALSE(folder.empty()) << "run through run_update_tests.py";
        keyA = WideToUtf8(Env("TPT_UPDATE_KEY_A"));
        keyB = WideToUtf8(Env("TPT_UPDATE_KEY_B"));
        good = test::ReadText(folder + L"\\v.txt");
        ASSERT_FALSE(good.empty());
    }
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        // Only the first occurrence is replaced. A missing one is reported as a failure, because
        // the unchanged text would make a case test nothing.
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
    std::string LineStarting(const std::string& key) const {
        // The search includes the newline in front, so the version on the first line is never
        // found. The key must be present in the record. The result has no newline, so callers add
        // one to remove a whole line.
        size_t at = good.find("\n" + key + " ");
        size_t end = good.find('\n', at + 1);
        return good.substr(at + 1, end - at - 1);
    }
    // Parses and verifies a record text with a key.
    bool Accepts(const std::string& text, const std::string& key) const {
        UpdateRecord record;
        // Verification runs only on a record that parsed, so false can come from either step.
        return ParseUpdateRecord(test::Widen(text), record) && VerifyUpdateRecord(record, key);
    }

    std::wstring folder;
    std::string keyA, keyB, good;
};

TEST_F(SignedVectors, GoodRecordMatchesTheFileAndVerifies) {
    UpdateRecord record;
    ASSERT_TRUE(ParseUpdateRecord(test::Widen(good), record));
    EXPECT_EQ(record.versionText, L"1.4.2");
    EXPECT_TRUE(record.hasSignature);
    EXPECT_TRUE(VerifyUpdateRecord(record, keyA));
    std::wstring sample = folder + L"\\sample.exe";
    // Ties the record to the real file: its size and digest must be those of sample.exe.
    EXPECT_EQ(record.size, test::ReadBytes(sample).size());
    EXPECT_TRUE(FileMatchesDigest(sample, record.size, record.sha256));
    // A byte-order mark and Windows line breaks do not change what was signed.
    std::string crlf;
    // The signature covers a message built from the parsed fields, not the raw bytes, so these
    // changes must not matter.
    for (char c : good) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    EXPECT_TRUE(Accepts("\xEF\xBB\xBF" + crlf, keyA));
}

TEST_F(SignedVectors, AnythingChangedFailsTheSignature) {
    std::string sha = LineStarting("sha256");
    std::string flippedSha = sha;
    // Changing one digit to another keeps the line well formed with 64 hex digits, so the
    // signature check has to refuse it, not the parser.
    flippedSha.back() = flippedSha.back() == '0' ? '1' : '0';
    std::string sig = LineStarting("sig");
    std::string flippedSig = sig;
    // Index 10 lies behind the four characters of "sig ", so the value changes and not the
    // keyword.
    flippedSig[10] = flippedSig[10] == 'a' ? 'b' : 'a';
    // Appending a 0 to this line below makes the size ten times as large but still a valid number.
    std::string size = LineStarting("size");
    const struct {
        const char* what;
        std::string text;
        std::string key;
    } cases[] = {
        {"wrong key", good, keyB},
        {"wrong version", Replace(good, "1.4.2\n", "1.4.3\n"), keyA},
        {"flipped hash", Replace(good, sha, flippedSha), keyA},
        {"other size", Replace(good, size, size + "0"), keyA},
        {"flipped signature", Replace(good, sig, flippedSig), keyA},
        {"missing sig line", Replace(good, sig + "\n", ""), keyA},
        {"missing sha256 line", Replace(good, sha + "\n", ""), keyA},
        {"missing size line", Replace(good, size + "\n", ""), keyA},
        {"short signature", Replace(good, sig, sig.substr(0, sig.size() - 2)), keyA},
        {"duplicate sha256", Replace(good, sha, sha + "\n" + flippedSha), keyA},
        {"version line only", "1.4.2\n", keyA},
        {"malformed key", good, "1234"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Accepts(c.text, c.key)) << c.what;
    // The unchanged record still passes, so the refusals above come from the changes and not from
    // the setup.
    EXPECT_TRUE(Accepts(good, keyA));
}

TEST_F(SignedVectors, WithoutAKeyOnlyDigestAndSizeAreRequired) {
    // An empty key stands for a build without one: the signature may be present or missing, but
    // digest and size stay required.
    std::string sig = LineStarting("sig");
    EXPECT_TRUE(Accepts(good, ""));
    EXPECT_TRUE(Accepts(Replace(good, sig + "\n", ""), ""));
    EXPECT_FALSE(Accepts(Replace(good, LineStarting("size") + "\n", ""), ""));
    // A size of 0 would lift the download's byte limit.
    EXPECT_FALSE(Accepts(Replace(good, LineStarting("size"), "size 0"), ""));
    // 000 is refused like 0, so the check looks at the number and not at its spelling.
    EXPECT_FALSE(Accepts(Replace(good, LineStarting("size"), "size 000"), ""));
    EXPECT_FALSE(Accepts("1.4.2\n", ""));
}

TEST(UpdateRecord, SignedMessageIsCanonical) {
    UpdateRecord record;
    // Different spellings must give one signed message: the digest becomes lower case and 0012
    // becomes 12, while the version text keeps its v. The unknown remark line is skipped and does
    // not enter the message.
    std::wstring text =
        L"v2.0\nsha256 " + std::wstring(64, L'A') + L"\nsize 0012\nremark ignored\n";
    ASSERT_TRUE(ParseUpdateRecord(text, record));
    EXPECT_FALSE(record.hasSignature);
    EXPECT_EQ(SignedMessage(record), "TamberPptTool-update-v1\nversion=v2.0\nsha256=" +
                                         std::string(64, 'a') + "\nsize=12\n");
    // The refused values are, in order, a digest one digit short, a digest with a letter that is
    // not hex, a size too large for 64 bits and a negative size.
    EXPECT_FALSE(
        ParseUpdateRecord(L"1.0\nsha256 " + std::wstring(63, L'a') + L"\nsize 1\n", record));
    EXPECT_FALSE(
        ParseUpdateRecord(L"1.0\nsha256 " + std::wstring(64, L'g') + L"\nsize 1\n", record));
    EXPECT_FALSE(ParseUpdateRecord(
        L"1.0\nsha256 " + std::wstring(64, L'a') + L"\nsize 99999999999999999999\n", record));
    EXPECT_FALSE(
        ParseUpdateRecord(L"1.0\nsha256 " + std::wstring(64, L'a') + L"\nsize -1\n", record));
}

TEST(UpdateRecord, VersionLineIsWhatTheLocalRecordKeeps) {
    // The byte-order mark, the spaces and the carriage return are stripped, and leading blank
    // lines are skipped. The last line needs no newline, and empty text gives an empty version.
    EXPECT_EQ(VersionLineOf(L"\uFEFF 1.4.2 \r\nsha256 ab\nsize 3\n"), L"1.4.2");
    EXPECT_EQ(VersionLineOf(L"\n\n1.5\n"), L"1.5");
    EXPECT_EQ(VersionLineOf(L"1.6"), L"1.6");
    EXPECT_EQ(VersionLineOf(L""), L"");
}

}  // namespace
}  // namespace tpt
