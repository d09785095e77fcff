/*
 * Checks version parsing, printing and comparison, the version file reader, and the path helpers
 * that locate files beside the program. In the parsing and file tables, Record turns a case row
 * into the expected VersionRecord and ExpectRecord compares it field by field with what
 * ParseVersion or ReadVersionFile produced. The comparison tests mostly start from text, so a
 * parsing error can surface there too. The last test writes a real v.txt into the test program's
 * own folder and removes it again, so that name must be free when it starts.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TestPaths.h"
#include "common/Version.h"

namespace tpt {
namespace {

VersionRecord Record(std::array<int32_t, 4> parts, int32_t count, const std::wstring& text) {
    VersionRecord r;
    for (int i = 0; i < 4; ++i)
        r.parts[i] = parts[static_cast<size_t>(i)];
    r.count = count;
    // Validity follows from the count, not the value: "0" has one component and is valid, "beta"
    // has none and is not.
    r.valid = count > 0;
    r.text = text;
    return r;
}

// Compares all four parts, including those past count, so components that were not read must be
// zero.
void ExpectRecord(const VersionRecord& actual, const VersionRecord& expected) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(actual.parts[i], expected.parts[i]) << "part " << i;
    EXPECT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.valid, expected.valid);
    EXPECT_EQ(actual.text, expected.text);
}

struct ParseCase {
    const char* name;
    std::wstring source;
    std::array<int32_t, 4> parts;
    int32_t count;
    // The source with blanks, line breaks and byte order marks stripped from both ends only; a
    // line break inside the text stays.
    std::wstring text;
    // Built from the first count parts, not from text: "2.01.05-rc1" prints as "2.1.5", and a
    // count of 0 prints as "?".
    std::wstring printed;
};

class ParseVersionTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseVersionTest, ReadsComponentsAndPrintsThem) {
    const ParseCase& c = GetParam();
    VersionRecord record = ParseVersion(c.source);
    ExpectRecord(record, Record(c.parts, c.count, c.text));
    EXPECT_EQ(VersionToText(record), c.printed);
}

// Reading stops at the first place where an ASCII digit is expected and missing, so "1..2" yields
// one component. A component keeps at most seven significant digits: 123456789 becomes 1234567,
// while the zeros in 0001234567 use up none of the seven. The lambda turns name into the test's
// name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseVersionTest,
    ::testing::Values(
        ParseCase{"CapitalV", L"V1.4.2", {1, 4, 2, 0}, 3, L"V1.4.2", L"1.4.2"},
        ParseCase{"SmallV", L"v3.0.1", {3, 0, 1, 0}, 3, L"v3.0.1", L"3.0.1"},
        ParseCase{"LineBreak", L"1.10\r\n", {1, 10, 0, 0}, 2, L"1.10", L"1.10"},
        ParseCase{"FifthIgnored", L"1.2.3.4.5", {1, 2, 3, 4}, 4, L"1.2.3.4.5", L"1.2.3.4"},
        ParseCase{"DoubleDot", L"1..2", {1, 0, 0, 0}, 1, L"1..2", L"1"},
        ParseCase{"TrailingDot", L"1.2.", {1, 2, 0, 0}, 2, L"1.2.", L"1.2"},
        ParseCase{"Word", L"beta", {0, 0, 0, 0}, 0, L"beta", L"?"},
        ParseCase{"LoneV", L"V", {0, 0, 0, 0}, 0, L"V", L"?"},
        ParseCase{"Suffix", L"2.01.05-rc1", {2, 1, 5, 0}, 3, L"2.01.05-rc1", L"2.1.5"},
        ParseCase{"NineDigits", L"123456789", {1234567, 0, 0, 0}, 1, L"123456789", L"1234567"},
        ParseCase{"LeadingZerosAreNotSignificant",
                  L"0001234567.2",
                  {1234567, 2, 0, 0},
                  2,
                  L"0001234567.2",
                  L"1234567.2"},
        ParseCase{"SingleComponent", L"V2", {2, 0, 0, 0}, 1, L"V2", L"2"},
        ParseCase{"LeadingZeroPrinted", L"V01.2", {1, 2, 0, 0}, 2, L"V01.2", L"1.2"},
        ParseCase{"Zero", L"0", {0, 0, 0, 0}, 1, L"0", L"0"},
        ParseCase{"SecondLineIgnored",
                  L" \t1.2 remark\n1.3\n",
                  {1, 2, 0, 0},
                  2,
                  L"1.2 remark\n1.3",
                  L"1.2"},
        ParseCase{"UnicodeBlanksAndBom",
                  L"\uFEFF\u3000\u00A01.5\u2003\uFEFF\u2029",
                  {1, 5, 0, 0},
                  2,
                  L"1.5",
                  L"1.5"},
        ParseCase{"BomAndLineBreakOnly", L"\uFEFF\r\n", {0, 0, 0, 0}, 0, L"", L"?"},
        ParseCase{"Empty", L"", {0, 0, 0, 0}, 0, L"", L"?"},
        ParseCase{"FullWidthDigit", L"\uFF11.2", {0, 0, 0, 0}, 0, L"\uFF11.2", L"?"},
        ParseCase{"FullWidthAfterV", L"V\uFF12", {0, 0, 0, 0}, 0, L"V\uFF12", L"?"},
        ParseCase{
            "ReplacementCharacterEnds", L"1.2\uFFFD3", {1, 2, 0, 0}, 2, L"1.2\uFFFD3", L"1.2"},
        ParseCase{"SpaceInside", L"1. 2", {1, 0, 0, 0}, 1, L"1. 2", L"1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
    std::wstring a;
    std::wstring b;
    int expected;
};

TEST(CompareVersions, NumericPerComponent) {
    const CompareCase cases[] = {
        {L"1.10", L"1.9", 1},     {L"1.9", L"1.10", -1},    {L"1.2.0", L"1.2", 0},
        {L"1.2", L"1.2.0.0", 0},  {L"V2", L"2.0.0.0", 0},   {L"0", L"", 0},
        {L"beta", L"0.0.0.0", 0}, {L"1.2.3", L"1.2.4", -1}, {L"2", L"1.99.99.99", 1},
        {L"1.0.0.1", L"1", 1},    {L"v1.4", L"V1.4", 0},
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(CompareVersions(ParseVersion(c.a), ParseVersion(c.b)), c.expected)
            << "\"" << testing::PrintToString(c.a) << "\" vs " << testing::PrintToString(c.b);
    }
    EXPECT_EQ(CompareVersions(VersionRecord{}, ParseVersion(L"0.0.0.0")), 0);
    EXPECT_EQ(VersionToText(VersionRecord{}), L"?");
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

struct FileCase {
    const char* name;
    const char* bytes;  // nullptr: no file
    // Length of bytes, counted by hand in the short rows: 10 is a three-byte mark, five characters
    // and CR LF.
    size_t size;
    bool valid;
    std::array<int32_t, 4> parts;
    int32_t count;
    std::wstring text;
};

// 300 bytes whose second component runs across byte 255: only "12345" is read.
const std::string kDigitsAcross = "1." + Repeat('0', 248) + "1234567890" + Repeat('9', 40);
// "中" (three bytes) starts at byte 254: the cut leaves two of them, read as U+FFFD.
const std::string kCharacterAcross =
    "3." + Repeat('0', 251) + "7" + "\xE4\xB8\xAD" + Repeat('x', 43);

TEST(ReadVersionFile, ReadsAtMostTheFirst255Bytes) {
    // The sum is 2 + 248 + 10 + 40. The first 250 bytes are "1." and zeros, which leaves room for
    // five of the ten digits before the limit of 255.
    ASSERT_EQ(kDigitsAcross.size(), 300u);
    ASSERT_EQ(kCharacterAcross.size(), 300u);
    const FileCase cases[] = {
        {"Missing", nullptr, 0, false, {0, 0, 0, 0}, 0, L""},
        {"BomOnly", "\xEF\xBB\xBF", 3, false, {0, 0, 0, 0}, 0, L""},
        {"BomAndLineBreak", "\xEF\xBB\xBF\r\n", 5, false, {0, 0, 0, 0}, 0, L""},
        {"Empty", "", 0, false, {0, 0, 0, 0}, 0, L""},
        {"BomAndVersion",
         "\xEF\xBB\xBF"
         "1.4.2\r\n",
         10,
         true,
         {1, 4, 2, 0},
         3,
         L"1.4.2"},
        {"Zero", "0", 1, true, {0, 0, 0, 0}, 1, L"0"},
        {"DigitsAcrossByte255",
         kDigitsAcross.data(),
         300,
         true,
         {1, 12345, 0, 0},
         2,
         L"1." + std::wstring(248, L'0') + L"12345"},
        {"CharacterAcrossByte255",
         kCharacterAcross.data(),
         300,
         true,
         {3, 7, 0, 0},
         2,
         L"3." + std::wstring(251, L'0') + L"7\uFFFD"},
    };
    test::TempFolder folder;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = folder.Child(std::wstring(c.name, c.name + strlen(c.name)) + L".txt");
        // A null pointer leaves the file uncreated, unlike "", which creates an empty one.
        // WriteFile takes a name relative to the folder, so the folder path and its separator are
        // cut off first.
        if (c.bytes)
            folder.WriteFile(path.substr(folder.Path().size() + 1), std::string(c.bytes, c.size));
        VersionRecord record = ParseVersion(L"9.9.9.9");  // must be replaced entirely
        EXPECT_EQ(ReadVersionFile(path, record), c.valid);
        ExpectRecord(record, Record(c.parts, c.count, c.text));
    }
}

// The two differ in the return value but compare as equal, so a caller that must tell them apart
// needs the return value.
TEST(ReadVersionFile, MissingFileEqualsAFileHoldingZero) {
    test::TempFolder folder;
    VersionRecord missing, zero;
    EXPECT_FALSE(ReadVersionFile(folder.Child(L"v.txt"), missing));
    EXPECT_TRUE(ReadVersionFile(folder.WriteFile(L"zero.txt", "0"), zero));
    EXPECT_EQ(CompareVersions(missing, zero), 0);
}

// DirectoryOf cuts at the last separator of either kind and drops it; without a separator the
// result is empty.
TEST(PathOperations, SplitAndJoin) {
    const std::pair<std::wstring, std::wstring> directories[] = {
        {L"C:\\Program Files\\Tamber\\TamberPptTool.exe", L"C:\\Program Files\\Tamber"},
        {L"C:/a/b.exe", L"C:/a"},
        {L"C:\\a/b\\c.exe", L"C:\\a/b"},
        {L"C:\\a\\", L"C:\\a"},
        {L"\\x", L""},
        {L"name.exe", L""},
        {L"", L""},
    };
    for (const auto& [path, folder] : directories)
        EXPECT_EQ(DirectoryOf(path), folder) << path.size();

    struct JoinCase {
        std::wstring folder, name, joined;
    };
    // A backslash is added only when the folder is not empty and does not already end in a
    // separator of either kind.
    const JoinCase joins[] = {
        {L"", L"v.txt", L"v.txt"},
        {L"C:\\a", L"v.txt", L"C:\\a\\v.txt"},
        {L"C:\\a\\", L"v.txt", L"C:\\a\\v.txt"},
        {L"C:/a/", L"v.txt", L"C:/a/v.txt"},
    };
    for (const JoinCase& j : joins)
        EXPECT_EQ(JoinPath(j.folder, j.name), j.joined);
}

TEST(PathOperations, FilesNextToTheProgram) {
    wchar_t module[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    // The returned length excludes the terminator. A path that does not fit in MAX_PATH would be
    // truncated here.
    const std::wstring exe(module, n);
    EXPECT_EQ(ExecutablePath(), exe);
    EXPECT_EQ(ProgramFolder(), DirectoryOf(exe));
    EXPECT_EQ(LocalVersionPath(), DirectoryOf(exe) + L"\\v.txt");

    test::TempFolder folder;
    EXPECT_TRUE(FileExists(folder.Path()));  // a directory counts
    EXPECT_TRUE(FileExists(folder.WriteFile(L"a.txt", "x")));
    EXPECT_FALSE(FileExists(folder.Child(L"b.txt")));

    const std::wstring local = LocalVersionPath();
    // Stops before the test could overwrite and then delete a file it did not create.
    ASSERT_FALSE(FileExists(local)) << "leftover v.txt next to the test program";
    VersionRecord record;
    EXPECT_FALSE(ReadLocalVersion(record));
    { std::ofstream(std::filesystem::path(local), std::ios::binary) << "1.7.3"; }
    // The temporary stream is destroyed at the end of its statement, so the text is flushed and
    // the file closed before this read.
    EXPECT_TRUE(ReadLocalVersion(record));
    EXPECT_EQ(VersionToText(record), L"1.7.3");
    // Reached even when an EXPECT above fails; a file left behind would stop the next run at the
    // ASSERT.
    std::filesystem::remove(local);
}

}  // namespace
}  // namespace tpt
