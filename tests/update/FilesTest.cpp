// File operations of the updater in a scratch program folder.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/WinHandles.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateSteps.h"

namespace tpt {
namespace {

using test::FilesIn;
using test::ReadText;
using test::TempFolder;
using test::WriteText;
using Names = std::set<std::wstring>;

TEST(CleanLeftovers, RemovesTheTemporaryNamesOnly) {
    TempFolder dir(L"clean");
    for (const wchar_t* name :
         {L"TamberPptTool.exe", L"TamberPptTool.exe.old", L"TamberPptTool.exe.new",
          L"TamberPptTool.exe.new.part", L"v.txt", L"v.txt.tmp", L"other.new"}) {
        WriteText(dir / name, "x");
    }
    CleanLeftovers(dir / L"TamberPptTool.exe");
    EXPECT_EQ(FilesIn(dir.path()), (Names{L"TamberPptTool.exe", L"v.txt", L"other.new"}));
    EXPECT_EQ(AppVersionPath(dir / L"TamberPptTool.exe"), dir / L"v.txt");
}

// The program missing and only its ".old" file there: it is put back before
// anything is cleaned up; while it cannot be put back, both copies stay.
TEST(CleanLeftovers, PutsTheProgramBackFromTheOldFileFirst) {
    TempFolder dir(L"clean-restore");
    std::wstring app = dir / L"TamberPptTool.exe";
    WriteText(app + L".old", "old");
    WriteText(app + L".new", "new");
    WriteText(dir / L"v.txt.tmp", "x");
    {
        // Held without delete sharing, the ".old" file cannot be renamed.
        UniqueFile busy(::CreateFileW((app + L".old").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(busy);
        EXPECT_FALSE(RestoreProgram(app));
        CleanLeftovers(app);
        EXPECT_EQ(FilesIn(dir.path()),
                  (Names{L"TamberPptTool.exe.old", L"TamberPptTool.exe.new", L"v.txt.tmp"}));
    }
    CleanLeftovers(app);
    EXPECT_EQ(FilesIn(dir.path()), Names{L"TamberPptTool.exe"});
    EXPECT_EQ(ReadText(app), "old");
    // With the program in place, an ".old" file is only a leftover.
    WriteText(app + L".old", "older");
    EXPECT_TRUE(RestoreProgram(app));
    EXPECT_EQ(ReadText(app), "old");
}

// A rename waits for a file someone holds open for a while, not for one
// that cannot be renamed at all.
TEST(MoveFileRetrying, WaitsForABusyFileOnly) {
    TempFolder dir(L"move-retry");
    std::wstring from = dir / L"a";
    std::wstring to = dir / L"b";
    WriteText(from, "a");
    DWORD code = 0;
    {
        UniqueFile busy(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(busy);
        EXPECT_FALSE(MoveFileRetrying(from, to, code, std::chrono::milliseconds(300)));
        EXPECT_EQ(code, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        // Let go from another thread while the rename waits.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            busy.reset();
        });
        EXPECT_TRUE(MoveFileRetrying(from, to, code)) << code;
        release.join();
    }
    EXPECT_EQ(ReadText(to), "a");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(MoveFileRetrying(dir / L"missing", to, code));
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
        << "a missing file was waited for";
}

TEST(IsExecutableFile, NeedsTheTwoLetterMark) {
    TempFolder dir(L"mz");
    const struct {
        const char* content;
        bool executable;
    } cases[] = {{"MZ", true}, {"MZ\x90\x00", true}, {"M", false},
                 {"", false},  {"ZM..", false},      {"<!DOCTYPE", false}};
    for (const auto& c : cases) {
        WriteText(dir / L"f", c.content);
        EXPECT_EQ(IsExecutableFile(dir / L"f"), c.executable) << c.content;
    }
    EXPECT_FALSE(IsExecutableFile(dir / L"missing"));
}

bool NoHardLinks(const std::wstring&, const std::wstring&, DWORD& code) {
    code = ERROR_NOT_SUPPORTED;  // what FAT32 and exFAT answer
    return false;
}

TEST(ReplaceProgram, SwapsAndRollsBack) {
    TempFolder dir(L"replace");
    std::wstring app = dir / L"TamberPptTool.exe";
    std::wstring fresh = app + L".new";
    std::wstring error;

    WriteText(app, "old");
    WriteText(fresh, "new");
    ASSERT_TRUE(ReplaceProgram(app, fresh, error)) << WideToUtf8(error);
    EXPECT_EQ(ReadText(app), "new");
    EXPECT_EQ(FilesIn(dir.path()), Names{L"TamberPptTool.exe"});

    // Installing into an empty folder.
    ::DeleteFileW(app.c_str());
    WriteText(fresh, "first");
    ASSERT_TRUE(ReplaceProgram(app, fresh, error));
    EXPECT_EQ(ReadText(app), "first");

    EXPECT_FALSE(ReplaceProgram(app, fresh, error));
    EXPECT_EQ(error, L"新版本文件不见了");

    // The new file cannot be moved into place: the old program comes back.
    WriteText(app, "old");
    WriteText(fresh, "new");
    {
        UniqueFile busy(::CreateFileW(fresh.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(busy);
        EXPECT_FALSE(ReplaceProgram(app, fresh, error));
    }
    EXPECT_EQ(error.rfind(L"新版本落位失败（错误码 ", 0), 0u) << WideToUtf8(error);
    EXPECT_EQ(error.back(), L'）');
    EXPECT_EQ(ReadText(app), "old");
    EXPECT_EQ(FilesIn(dir.path()), (Names{L"TamberPptTool.exe", L"TamberPptTool.exe.new"}));

    // The old program cannot be moved aside: nothing changes.
    {
        UniqueFile busy(::CreateFileW(app.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(busy);
        EXPECT_FALSE(ReplaceProgram(app, fresh, error));
    }
    EXPECT_EQ(error.rfind(L"旧版本改名失败（错误码 ", 0), 0u) << WideToUtf8(error);
    EXPECT_EQ(ReadText(app), "old");
    EXPECT_EQ(ReadText(fresh), "new");
}

// An earlier run left the program only as ".old" and it could not be put back
// (held open): that file is the one copy of the program and must survive.
TEST(ReplaceProgram, LeavesAProgramThatIsOnlyInTheOldFileAlone) {
    for (HardLinkMaker makeLink : {&MakeHardLink, &NoHardLinks}) {
        TempFolder dir(L"replace-only-old");
        const std::wstring app = dir / L"TamberPptTool.exe";
        WriteText(app + L".old", "old");
        WriteText(app + L".new", "new");
        std::wstring error;
        EXPECT_FALSE(ReplaceProgram(app, app + L".new", error, makeLink));
        EXPECT_EQ(error, L"程序现在只有 TamberPptTool.exe.old，没能改回原名，未替换");
        EXPECT_EQ(ReadText(app + L".old"), "old");
        EXPECT_EQ(ReadText(app + L".new"), "new");
    }
}

// What the folder holds at each step of a swap, seen from inside it.
struct SwapWatch {
    static inline std::wstring app;
    static inline std::vector<std::pair<UpdateStep, bool>> programThere;
    static void Note(UpdateStep step) noexcept {
        try {
            programThere.emplace_back(step, ReadText(app) == "old" || ReadText(app) == "new");
        } catch (...) {
        }
    }
};

// With hard links the program file is there, old or new, at every step of the
// swap; without them (a seam plays FAT32: Wine's folders always have links) the
// swap renames as before, and the program is missing between the two renames.
TEST(ReplaceProgram, KeepsTheProgramInPlaceWhereHardLinksWork) {
    const struct {
        const char* what;
        HardLinkMaker makeLink;
        bool presentAtOldKept;
    } cases[] = {
        {"hard links", &MakeHardLink, true},
        {"no hard links", &NoHardLinks, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir(L"replace-linked");
        SwapWatch::app = dir / L"TamberPptTool.exe";
        SwapWatch::programThere.clear();
        WriteText(SwapWatch::app, "old");
        WriteText(SwapWatch::app + L".new", "new");
        std::wstring error;
        SetUpdateStepHook(&SwapWatch::Note);
        const bool replaced =
            ReplaceProgram(SwapWatch::app, SwapWatch::app + L".new", error, c.makeLink);
        SetUpdateStepHook(nullptr);
        ASSERT_TRUE(replaced) << WideToUtf8(error);
        EXPECT_EQ(ReadText(SwapWatch::app), "new");
        EXPECT_EQ(FilesIn(dir.path()), Names{L"TamberPptTool.exe"});
        const std::vector<std::pair<UpdateStep, bool>> expected = {
            {UpdateStep::OldKept, c.presentAtOldKept},
            {UpdateStep::NewPlaced, true},
            {UpdateStep::OldRemoved, true},
        };
        EXPECT_EQ(SwapWatch::programThere, expected);
    }
}

TEST(WriteVersionFile, GoesThroughATemporaryFile) {
    TempFolder dir(L"vtxt");
    std::wstring path = dir / L"v.txt";
    std::wstring error;
    WriteText(path, "1.0.0");
    ASSERT_TRUE(WriteVersionFile(path, L"1.4.2", error));
    EXPECT_EQ(ReadText(path), "1.4.2");  // no byte-order mark, no line break
    EXPECT_EQ(FilesIn(dir.path()), Names{L"v.txt"});

    // v.txt cannot be replaced (a folder of that name): the old state stays, no .tmp.
    ::DeleteFileW(path.c_str());
    ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
    EXPECT_FALSE(WriteVersionFile(path, L"1.4.2", error));
    EXPECT_EQ(error.rfind(L"v.txt 替换失败（错误码 ", 0), 0u) << WideToUtf8(error);
    EXPECT_EQ(FilesIn(dir.path()), Names{L"v.txt"});
    ::RemoveDirectoryW(path.c_str());

    EXPECT_FALSE(WriteVersionFile(dir / L"missing\\v.txt", L"1", error));
    EXPECT_EQ(error.rfind(L"写不了 v.txt（错误码 3）", 0), 0u) << WideToUtf8(error);
}

}  // namespace
}  // namespace tpt
