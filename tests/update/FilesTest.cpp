// File operations of the updater in a scratch program folder.

#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "common/HttpFetch.h"
#include "common/WinHandles.h"
#include "updater/UpdateFiles.h"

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
