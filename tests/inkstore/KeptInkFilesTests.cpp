// The kept-ink files: their names, their folder under %LOCALAPPDATA%, paths
// longer than MAX_PATH, a damaged file set aside and said once, and the rule
// that keeps the folder small, as a table and on a real folder.

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/WinHandles.h"
#include "inkstore/SampleInk.h"
#include "support/Environment.h"
#include "tool/inkstore/KeptInkFiles.h"
#include "tool/inkstore/KeptInkFormat.h"

namespace tpt {
namespace {

using test::Exists;
using test::Narrow;

// File times count in units of 100 ns, so a second is 10,000,000 of them. Ages and limits below
// use the same unit.
constexpr uint64_t kSecond = 10000000;
constexpr uint64_t kDay = 24 * 3600 * kSecond;
constexpr uint64_t kMiB = 1u << 20;

// --- names ---

TEST(KeptInkNames, ATitleAndSixteenHexDigitsOfTheFullName) {
    // Pinned: another name for the same presentation would lose its kept ink.
    EXPECT_EQ(KeptInkFileName(L"C:\\Talks\\年终总结.pptx", L"年终总结.pptx", 12),
              L"年终总结 4a567c735ff0b405.tptink");
    EXPECT_EQ(KeptInkFileName(L"", L"Presentation1", 12), L"Presentation1 e77f36256c0d8b51.tptink");
}

TEST(KeptInkNames, Table) {
    struct Case {
        const wchar_t* fullName;
        const wchar_t* title;
        int slides;
        // Null where the title gets cut: the loop then checks just the shape and the length, and
        // the exact cut is checked after it.
        const wchar_t* titlePart;  // what the name holds before the blank and the hash
    };
    const std::wstring sixtyFive(65, L'长');
    // The emoji takes two UTF-16 units, at indexes 59 and 60. A cut after 60 units would fall
    // between them, so the whole pair has to go and 59 letters remain.
    const std::wstring pairAtTheCut = std::wstring(59, L'a') + L"\U0001F4CA" + L"bc";
    // Presentation extensions are dropped in any case, while .txt stays. Characters a file name
    // cannot hold become underscores, and blanks and dots at the ends go; if nothing remains, a
    // fixed word stands in. A reserved device name gets an underscore in front, even when a dot
    // and more text follow it, but COM0 and Console do not count as reserved.
    const Case cases[] = {
        {L"C:\\t\\Deck.pptx", L"Deck.pptx", 3, L"Deck"},
        {L"C:\\t\\Deck.PPT", L"Deck.PPT", 3, L"Deck"},
        {L"C:\\t\\v1.2 final.dps", L"v1.2 final.dps", 3, L"v1.2 final"},
        {L"C:\\t\\notes.txt", L"notes.txt", 3, L"notes.txt"},
        {L"C:\\t\\x", L"a<b>c:d\"e/f\\g|h?i*j\tk.pptx", 3, L"a_b_c_d_e_f_g_h_i_j_k"},
        {L"C:\\t\\x", L"  . Deck . ", 3, L"Deck"},
        {L"C:\\t\\x", L"", 3, L"放映"},
        {L"C:\\t\\x", L" ... ", 3, L"放映"},
        {L"C:\\t\\x", L".pptx", 3, L"pptx"},
        {L"C:\\t\\x", L"CON", 3, L"_CON"},
        {L"C:\\t\\x", L"nul.x.pptx", 3, L"_nul.x"},
        {L"C:\\t\\x", L"COM1", 3, L"_COM1"},
        {L"C:\\t\\x", L"COM0", 3, L"COM0"},
        {L"C:\\t\\x", L"Console", 3, L"Console"},
        {L"C:\\t\\x", sixtyFive.c_str(), 3, nullptr},
        {L"C:\\t\\x", pairAtTheCut.c_str(), 3, nullptr},
    };
    // The title may itself hold blanks, as in "v1.2 final"; the greedy group runs up to the last
    // blank, the one before the hash.
    const std::wregex shape(LR"((.+) [0-9a-f]{16}\.tptink)");
    for (const Case& c : cases) {
        const std::wstring name = KeptInkFileName(c.fullName, c.title, c.slides);
        std::wsmatch match;
        ASSERT_TRUE(std::regex_match(name, match, shape)) << Narrow(name);
        const std::wstring part = match[1];
        if (c.titlePart) {
            EXPECT_EQ(part, c.titlePart) << Narrow(c.title);
        }
        EXPECT_LE(part.size(), kMaxKeptInkTitleLength) << Narrow(c.title);
    }
    // 61 characters are compared so that the blank is included: it proves that the title part ends
    // after exactly 60.
    EXPECT_EQ(KeptInkFileName(L"C:\\t\\x", sixtyFive, 3).substr(0, 61),
              std::wstring(60, L'长') + L" ");
    EXPECT_EQ(KeptInkFileName(L"C:\\t\\x", pairAtTheCut, 3).substr(0, 60),
              std::wstring(59, L'a') + L" ")
        << "the cut does not leave half a surrogate pair";
}

TEST(KeptInkNames, OnePresentationOneNameAndTwoPresentationsTwo) {
    const std::wstring a = KeptInkFileName(L"C:\\Talks\\Deck.pptx", L"Deck.pptx", 10);
    EXPECT_EQ(KeptInkFileName(L"c:\\TALKS\\deck.PPTX", L"Deck.pptx", 10), a)
        << "paths differ only in case";
    // With a FullName the slide count stays out of the key; without one, as further down, it is
    // part of it.
    EXPECT_EQ(KeptInkFileName(L"C:\\Talks\\Deck.pptx", L"Deck.pptx", 11), a)
        << "slides added: still the same file";
    EXPECT_NE(KeptInkFileName(L"D:\\Talks\\Deck.pptx", L"Deck.pptx", 10), a)
        << "same title, another file";
    EXPECT_EQ(KeptInkFileName(L"Ç:\\ÉTÉ\\Ä.pptx", L"t", 1),
              KeptInkFileName(L"ç:\\été\\ä.pptx", L"t", 1))
        << "beyond ASCII too";

    // Without a FullName (never saved): the title and the slide count.
    const std::wstring unsaved = KeptInkFileName(L"", L"演示文稿1", 5);
    EXPECT_EQ(KeptInkFileName(L"", L"演示文稿1", 5), unsaved);
    EXPECT_NE(KeptInkFileName(L"", L"演示文稿1", 6), unsaved);
    EXPECT_NE(KeptInkFileName(L"", L"演示文稿2", 5), unsaved);
    // A path and an unsaved title must not share a key even if their text is the same, or two
    // presentations would get each other's ink.
    EXPECT_NE(KeptInkFileName(L"演示文稿1", L"演示文稿1", 5), unsaved)
        << "a FullName equal to the title is another key";
}

// --- the folder ---

TEST(KeptInkFolder, UnderLocalAppDataMadeWhenMissing) {
    test::TempFolder local(L"tpt-local");
    // KeptInkFolder looks at this variable, so pointing it at a temporary folder keeps the test
    // out of the user's own profile.
    test::EnvironmentOverride variable(L"LOCALAPPDATA", local.Path().c_str());
    std::wstring folder;
    ASSERT_EQ(KeptInkFolder(folder), 0u);
    EXPECT_EQ(folder, local.Path() + L"\\TamberPptTool\\ink");
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    std::wstring again;
    EXPECT_EQ(KeptInkFolder(again), 0u) << "there already";
    EXPECT_EQ(again, folder);
}

TEST(KeptInkFolder, AFileInItsPlaceIsAnError) {
    test::TempFolder local(L"tpt-local");
    test::EnvironmentOverride variable(L"LOCALAPPDATA", local.Path().c_str());
    // With a file of that name in the way the folder cannot be made, and the call has to report
    // this instead of returning a path that cannot be used.
    local.WriteFile(L"TamberPptTool", "a file, not a folder");
    std::wstring folder;
    EXPECT_NE(KeptInkFolder(folder), 0u);
}

TEST(KeptInkFolder, WithoutTheVariableTheShellsLocalAppData) {
    PWSTR found = nullptr;
    ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &found)));
    // Copied before the shell's buffer is freed, which is the caller's duty.
    const std::wstring shell = found;
    ::CoTaskMemFree(found);
    const std::wstring program = shell + L"\\TamberPptTool";
    // This test works in the real profile. What exists has to be noted before the first
    // KeptInkFolder call, because that call makes what is missing.
    const bool programExisted = Exists(program);
    const bool inkExisted = Exists(program + L"\\ink");
    // An empty value has to count as no value, or the path would start at "\TamberPptTool". The
    // cast gives both list elements one type, which the loop needs.
    for (const wchar_t* value : {static_cast<const wchar_t*>(nullptr), L""}) {
        test::EnvironmentOverride variable(L"LOCALAPPDATA", value);
        std::wstring folder;
        ASSERT_EQ(KeptInkFolder(folder), 0u);
        EXPECT_EQ(folder, program + L"\\ink");
        EXPECT_TRUE(Exists(folder));
    }
    // Only what this test made, and only while empty: another program of the
    // prefix may keep its files there meanwhile.
    if (!inkExisted)
        ::RemoveDirectoryW((program + L"\\ink").c_str());
    // The inner folder is removed first, since RemoveDirectoryW fails on a folder that still holds
    // something.
    if (!programExisted)
        ::RemoveDirectoryW(program.c_str());
}

// --- long paths ---

TEST(KeptInkPaths, LongPathFormTable) {
    // 3 + 150 + 1 + 150 = 304 characters, over the MAX_PATH of 260, while each part stays short
    // enough for a file system.
    const std::wstring deep = L"C:\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e');
    struct Case {
        std::wstring path;
        std::wstring form;
    };
    const Case cases[] = {
        {L"C:\\short\\a.tptink", L"C:\\short\\a.tptink"},
        {deep, L"\\\\?\\" + deep},
        {L"\\\\?\\" + deep, L"\\\\?\\" + deep},
        {L"C:/" + std::wstring(150, L'd') + L"/x/../" + std::wstring(150, L'e'), L"\\\\?\\" + deep},
        {L"\\\\server\\share\\" + std::wstring(250, L'f'),
         L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'f')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongPathForm(c.path), c.form) << Narrow(c.path);
}

// A folder deep enough that its files' paths are longer than MAX_PATH.
std::wstring MakeDeepFolder(const test::TempFolder& root) {
    std::wstring folder = root.Path();
    // Each round adds 61 characters and one level, because CreateDirectoryW makes just the last
    // part of a path. The prefix is needed here as well, once the path grows past the limit.
    while (folder.size() < 300) {
        folder += L"\\" + std::wstring(60, L'深');
        EXPECT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr)) << Narrow(folder);
    }
    return folder;
}

TEST(KeptInkPaths, FilesLongerThanMaxPathAreWrittenReadAndSetAside) {
    test::TempFolder root(L"tpt-deep");
    const std::wstring folder = MakeDeepFolder(root);
    const std::wstring path = folder + L"\\" + KeptInkFileName(L"C:\\x.pptx", L"x.pptx", 4);
    // Guards the point of the test: with a shorter path the rest could pass without the long form
    // being used at all.
    ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    const KeptInk ink = test::SampleInk();
    ASSERT_EQ(SaveKeptInk(path, ink), 0u);
    KeptInkLoad outcome{};
    const std::optional<KeptInk> back = LoadKeptInk(path, &outcome);
    EXPECT_EQ(outcome, KeptInkLoad::Loaded);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == ink);

    std::vector<KeptFileEntry> files;
    ASSERT_EQ(ListKeptFiles(folder, files), 0u);
    ASSERT_EQ(files.size(), 1u);

    const std::wstring prefixed = L"\\\\?\\" + path;
    {
        // The test opens the file with the prefix itself, so that it does not depend on the code
        // under test. The block closes the handle before LoadKeptInk runs; with a share mode of 0
        // an open handle would make the file look in use rather than damaged.
        UniqueFile file(
            ::CreateFileW(prefixed.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.get(), "junk", 4, &written, nullptr));
    }
    EXPECT_FALSE(LoadKeptInk(path, &outcome));
    EXPECT_EQ(outcome, KeptInkLoad::SetAside);
    EXPECT_TRUE(Exists(prefixed + L".bad"));
    size_t deleted = 0;
    // Setting aside renamed the file, so the .bad is the one kept-ink file left. A time 40 days
    // ahead puts it past the 30 days of the default limits without touching its date.
    EXPECT_EQ(ApplyKeptInkRetention(folder, FileTimeNow() + 40 * kDay, {}, &deleted), 0u);
    EXPECT_EQ(deleted, 1u) << "the old .bad, by its long name";
}

TEST(KeptInkPaths, APathThatStillFailsIsSaidWithItsReason) {
    EXPECT_EQ(DescribeFileError(ERROR_FILENAME_EXCED_RANGE), L"error 206 (the path is too long)");
    EXPECT_EQ(DescribeFileError(ERROR_PATH_NOT_FOUND),
              L"error 3 (a folder on the path is missing)");
    // A code without an explanation of its own gives the bare number.
    EXPECT_EQ(DescribeFileError(1234), L"error 1234");
    test::TempFolder root(L"tpt-fail");
    const std::wstring missing = root.Child(L"absent\\x.tptink");
    // Saving does not make a missing folder; it returns the Windows error.
    EXPECT_EQ(SaveKeptInk(missing, test::SampleInk()), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// --- loading and setting aside ---

TEST(KeptInkLoading, NoFileIsNothingAndNoLine) {
    test::TempFolder folder(L"tpt-load");
    test::CapturedLog log;
    KeptInkLoad outcome{};
    EXPECT_FALSE(LoadKeptInk(folder.Child(L"absent.tptink"), &outcome));
    EXPECT_EQ(outcome, KeptInkLoad::Missing);
    // Windows has different errors for a missing file and a missing folder. Both have to come out
    // as Missing, without a log line, since having no kept ink is the normal case.
    EXPECT_FALSE(LoadKeptInk(folder.Child(L"no folder\\absent.tptink"), &outcome));
    EXPECT_EQ(outcome, KeptInkLoad::Missing);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(KeptInkLoading, ADamagedFileIsSetAsideAndSaidOnce) {
    const std::vector<uint8_t> good = EncodeKeptInk(test::SampleInk());
    std::vector<uint8_t> version2 = good;
    version2[8] = 3;  // a later program's file
    version2.back() ^= 0x5A;
    std::vector<uint8_t> hugeCount = good;
    // Offset of the page count: 20 bytes, then the two strings, each with 4 bytes and two more per
    // UTF-16 unit, then another 24. It has to follow any change of the format, or the loop below
    // overwrites something else.
    const size_t pageCount = 20 + 4 + 2 * test::SampleInk().fullName.size() + 4 +
                             2 * test::SampleInk().title.size() + 24;
    for (size_t i = 0; i < 4; ++i)
        hugeCount[pageCount + i] = 0xFF;
    // The last four bytes hold the checksum of all bytes before them, lowest byte first. It is
    // computed anew so that the file passes that check and the count of 0xFFFFFFFF itself has to
    // be refused.
    const uint32_t crc = Crc32(std::span<const uint8_t>(hugeCount.data(), hugeCount.size() - 4));
    for (size_t i = 0; i < 4; ++i)
        hugeCount[hugeCount.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
    };
    // The cuts hit different places: 14 bytes end within the first 20, 100 bytes end further in,
    // and one byte less leaves the checksum incomplete. The flipped byte changes a single bit and
    // leaves the length as it was.
    const Case cases[] = {
        {"flipped byte",
         [&] {
             auto b = good;
             b[b.size() / 3] ^= 0x04;
             return b;
         }},
        {"empty", [] { return std::vector<uint8_t>{}; }},
        {"truncated in the header",
         [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 14); }},
        {"truncated in the payload",
         [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 100); }},
        {"truncated by one", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 1); }},
        {"wrong magic",
         [&] {
             auto b = good;
             b[3] = 'X';
             return b;
         }},
        {"wrong version", [&] { return version2; }},
        {"huge counts", [&] { return hugeCount; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder(L"tpt-load");
        const std::wstring path = folder.Child(L"Deck 0123456789abcdef.tptink");
        const std::vector<uint8_t> bytes = c.bytes();
        folder.WriteFile(L"Deck 0123456789abcdef.tptink", test::Bytes(bytes));
        // A .bad from earlier must not block setting the new one aside; the comparison of the
        // bytes below shows that it gets replaced.
        folder.WriteFile(L"Deck 0123456789abcdef.tptink.bad", "an older one");
        test::CapturedLog log;
        KeptInkLoad outcome{};
        EXPECT_FALSE(LoadKeptInk(path, &outcome));
        EXPECT_EQ(outcome, KeptInkLoad::SetAside);
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(test::FileBytes(path + L".bad"), bytes) << "the damaged file, kept as it was";
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("set aside as"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("Deck 0123456789abcdef.tptink.bad"), std::string::npos) << lines[0];
        // The damaged file no longer has its old name, so the second load finds nothing and adds
        // no line. That is how the damage is said just once.
        EXPECT_FALSE(LoadKeptInk(path, &outcome)) << "after that: none";
        EXPECT_EQ(outcome, KeptInkLoad::Missing);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

TEST(KeptInkLoading, AFileLargerThanTheLimitIsSetAsideUnread) {
    test::TempFolder folder(L"tpt-load");
    const std::wstring path = folder.Child(L"big.tptink");
    {
        UniqueFile file(
            ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER end{};
        // Moving the end of the file gives it its size without writing 64 MiB. At 67108864 + 1
        // bytes it is the smallest file over the limit, and the log line has to name that size.
        end.QuadPart = static_cast<LONGLONG>(kMaxKeptInkFileBytes + 1);
        ASSERT_TRUE(::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.get()));
    }
    test::CapturedLog log;
    KeptInkLoad outcome{};
    EXPECT_FALSE(LoadKeptInk(path, &outcome));
    EXPECT_EQ(outcome, KeptInkLoad::SetAside);
    EXPECT_TRUE(Exists(path + L".bad"));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("67108865 bytes"), std::string::npos) << lines[0];
}

TEST(KeptInkLoading, AFileInUseIsSaidAndLeft) {
    test::TempFolder folder(L"tpt-load");
    const std::wstring path = folder.Child(L"held.tptink");
    ASSERT_EQ(SaveKeptInk(path, test::SampleInk()), 0u);
    // A share mode of 0 refuses every other open for as long as this handle lives, as a program
    // holding the file would.
    UniqueFile held(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    test::CapturedLog log;
    KeptInkLoad outcome{};
    EXPECT_FALSE(LoadKeptInk(path, &outcome));
    EXPECT_EQ(outcome, KeptInkLoad::Unreadable);
    // Released here so that the last load can show that the file was left in place, whole.
    held.reset();
    EXPECT_FALSE(Exists(path + L".bad")) << "a file in use is not damaged";
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("in use"), std::string::npos) << lines[0];
    EXPECT_TRUE(LoadKeptInk(path, &outcome)) << "it reads once it is free";
}

// --- retention ---

struct Listing {
    std::vector<KeptFileEntry> files;
    // Turns an age into a write time: whole days, plus extraAge in units of 100 ns for cases that
    // sit right at a limit.
    void Add(std::wstring name, uint64_t ageDays, uint64_t size = 4096, uint64_t extraAge = 0) {
        files.push_back({std::move(name), kNow - ageDays * kDay - extraAge, size});
    }
    // A fixed time, so the table does not depend on the clock.
    static constexpr uint64_t kNow = 134000000000000000ull;
};

std::wstring Kept(int n) {
    return L"P" + std::to_wstring(n) + L" 0000000000000000.tptink";
}

TEST(KeptInkRetention, Table) {
    struct Case {
        const char* name;
        std::function<void(Listing&)> files;
        std::vector<std::wstring> deleted;
    };
    // Limits at work: 30 days to the tick, 50 presentations, 256 MiB, an hour for a .tmp. In the
    // size case the total is 257 MiB and one byte: dropping P6 still leaves 257, dropping P5
    // leaves 240. A .bad counts towards the size but not as a presentation. With age and room
    // together, the expired 200 MiB must leave the sum first: the other 250 fit, so P3 stays. A
    // write time after now would give a huge age if simply subtracted unsigned.
    const Case cases[] = {
        {"a few fresh files",
         [](Listing& l) {
             l.Add(Kept(1), 0);
             l.Add(Kept(2), 3);
             l.Add(Kept(3) + L".bad", 5);
         },
         {}},
        {"30 days kept, a moment more not",
         [](Listing& l) {
             l.Add(Kept(1), 30);
             l.Add(Kept(2), 30, 4096, 1);
             l.Add(Kept(3) + L".bad", 30, 4096, kSecond);
         },
         {Kept(2), Kept(3) + L".bad"}},
        {"52 presentations: the two oldest go",
         [](Listing& l) {
             for (int n = 1; n <= 52; ++n)
                 l.Add(Kept(n), 0, 4096, static_cast<uint64_t>(n) * kSecond);
         },
         {Kept(51), Kept(52)}},
        {"set-aside files are no presentations",
         [](Listing& l) {
             for (int n = 1; n <= 50; ++n)
                 l.Add(Kept(n), 1, 4096, static_cast<uint64_t>(n));
             l.Add(L"x.tptink.bad", 0);
             l.Add(L"y.tptink.bad", 2);
         },
         {}},
        {"over 256 MiB: the oldest go until it fits",
         [](Listing& l) {
             l.Add(Kept(1), 0, 60 * kMiB);
             l.Add(Kept(2), 1, 60 * kMiB);
             l.Add(Kept(3) + L".bad", 2, 60 * kMiB);
             l.Add(Kept(4), 3, 60 * kMiB);
             l.Add(Kept(5), 4, 17 * kMiB);
             l.Add(Kept(6), 5, 1);
         },
         {Kept(5), Kept(6)}},
        {"exactly 256 MiB stays",
         [](Listing& l) {
             l.Add(Kept(1), 0, 128 * kMiB);
             l.Add(Kept(2), 1, 128 * kMiB);
         },
         {}},
        {"age and room together",
         [](Listing& l) {
             l.Add(Kept(1), 0, 200 * kMiB);
             l.Add(Kept(2), 40, 200 * kMiB);
             l.Add(Kept(3), 1, 50 * kMiB);
         },
         {Kept(2)}},
        {"a write's leftover goes after an hour",
         [](Listing& l) {
             l.Add(Kept(1) + L".tmp", 0, 4096, 3600 * kSecond + 1);
             l.Add(Kept(2) + L".tmp", 0, 4096, 60 * kSecond);
         },
         {Kept(1) + L".tmp"}},
        {"other files are never touched",
         [](Listing& l) {
             l.Add(L"config.ini", 400, 300 * kMiB);
             l.Add(L"notes.tptink.old", 400);
             l.Add(L"x.bad", 400);
         },
         {}},
        {"a time after now counts as now",
         [](Listing& l) {
             l.files.push_back({Kept(1), Listing::kNow + 5 * kDay, 1});
         },
         {}},
        {"names in any case",
         [](Listing& l) {
             l.Add(L"A.TPTINK", 31);
             l.Add(L"B.TptInk.Bad", 31);
         },
         {L"A.TPTINK", L"B.TptInk.Bad"}},
        {"the same time: the name decides, whatever the order listed",
         [](Listing& l) {
             for (int n = 51; n >= 1; --n)
                 l.Add(Kept(n), 0);
         },
         {Kept(9)}},  // "P9 ..." sorts after "P50 ..."
    };
    for (const Case& c : cases) {
        Listing listing;
        c.files(listing);
        std::vector<std::wstring> deleted = KeptFilesToDelete(listing.files, Listing::kNow);
        std::vector<std::wstring> expected = c.deleted;
        // Sorted on both sides, because the table states which files go and not in which order.
        std::sort(deleted.begin(), deleted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(deleted, expected) << c.name;
    }
}

TEST(KeptInkRetention, OtherLimits) {
    Listing listing;
    for (int n = 1; n <= 5; ++n)
        listing.Add(Kept(n), static_cast<uint64_t>(n), 10);
    // One limit is changed at a time and the others go back to their defaults, so each result has
    // a single cause.
    KeptInkLimits limits;
    limits.presentations = 3;
    EXPECT_EQ(KeptFilesToDelete(listing.files, Listing::kNow, limits),
              (std::vector<std::wstring>{Kept(4), Kept(5)}));
    limits = {};
    // P2 is exactly two days old and stays; the limit itself still counts as young enough.
    limits.maxAge = 2 * kDay;
    EXPECT_EQ(KeptFilesToDelete(listing.files, Listing::kNow, limits),
              (std::vector<std::wstring>{Kept(3), Kept(4), Kept(5)}));
    limits = {};
    // Files of 10 bytes: the two newest make 20, a third would make 30, over the 25 allowed.
    limits.totalBytes = 25;
    EXPECT_EQ(KeptFilesToDelete(listing.files, Listing::kNow, limits),
              (std::vector<std::wstring>{Kept(3), Kept(4), Kept(5)}));
}

void SetLastWrite(const std::wstring& path, uint64_t time) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; the test dates a folder
    // this way too. Write access to the attributes is enough for SetFileTime.
    UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file) << Narrow(path);
    // FILETIME holds the time as two halves of 32 bits, the low one first; the first cast drops
    // the upper bits.
    FILETIME t{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &t));
}

TEST(KeptInkRetention, OnAFolder) {
    test::TempFolder folder(L"tpt-retain");
    // Read once and used for dating, listing and deleting, so the ages are exact however long the
    // test takes.
    const uint64_t now = FileTimeNow();
    struct File {
        std::wstring name;
        uint64_t age;
        bool stays;
    };
    const File files[] = {
        {L"new.tptink", 0, true},
        {L"month.tptink", 29 * kDay, true},
        {L"old.tptink", 31 * kDay, false},
        {L"old.tptink.bad", 31 * kDay, false},
        {L"recent.tptink.bad", 1 * kDay, true},
        {L"crashed.tptink.tmp", 2 * kDay, false},
        {L"old.txt", 365 * kDay, true},
    };
    for (const File& f : files) {
        // The text is 9 bytes plus the name, all ASCII, so every file has a size the listing can
        // be checked against.
        folder.WriteFile(f.name, "kept ink " + Narrow(f.name));
        SetLastWrite(folder.Child(f.name), now - f.age);
    }
    // A folder with a kept-ink name and well past the age limit: neither the listing nor the
    // clean-up may take it for a file.
    ASSERT_TRUE(::CreateDirectoryW(folder.Child(L"a folder.tptink").c_str(), nullptr));
    SetLastWrite(folder.Child(L"a folder.tptink"), now - 100 * kDay);

    std::vector<KeptFileEntry> listed;
    ASSERT_EQ(ListKeptFiles(folder.Path(), listed), 0u);
    // Seven files were written; old.txt is not kept ink and is left out.
    EXPECT_EQ(listed.size(), 6u) << "kept-ink files only, no folders";
    for (const KeptFileEntry& entry : listed) {
        EXPECT_EQ(entry.size, 9 + entry.name.size()) << Narrow(entry.name);
        const auto* file = std::find_if(std::begin(files), std::end(files),
                                        [&](const File& f) { return f.name == entry.name; });
        // Stops before the pointer is used, should the listing hold a name the table does not.
        ASSERT_NE(file, std::end(files));
        EXPECT_EQ(entry.lastWrite, now - file->age) << Narrow(entry.name);
    }

    size_t deleted = 0;
    EXPECT_EQ(ApplyKeptInkRetention(folder.Path(), now, {}, &deleted), 0u);
    // old.tptink and its .bad are past 30 days, and the .tmp is two days old where an hour is
    // allowed.
    EXPECT_EQ(deleted, 3u);
    for (const File& f : files)
        EXPECT_EQ(Exists(folder.Child(f.name)), f.stays) << Narrow(f.name);
    EXPECT_TRUE(Exists(folder.Child(L"a folder.tptink")));

    std::vector<KeptFileEntry> none;
    // A missing folder is reported as an error, so it cannot be mistaken for an empty one.
    EXPECT_EQ(ListKeptFiles(folder.Child(L"absent"), none),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace tpt
