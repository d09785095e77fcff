// The updater's switches and the quoting of the values handed to its elevated copy.

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "common/HttpFetch.h"
#include "common/WinHandles.h"
#include "updater/CommandLine.h"

namespace tpt {
namespace {

// Parses a command line with the Windows splitter and copies the arguments into strings of their
// own, because the returned array and its text live in one block held by owner only until the
// return.
std::vector<std::wstring> Split(const std::wstring& commandLine) {
    int count = 0;
    UniqueLocalMem owner(::CommandLineToArgvW(commandLine.c_str(), &count));
    auto** argv = static_cast<wchar_t**>(owner.get());
    std::vector<std::wstring> args;
    // A failed parse leaves argv null and gives an empty list, which the caller's size check then
    // reports.
    for (int i = 0; argv && i < count; ++i)
        args.push_back(argv[i]);
    return args;
}

TEST(QuoteArgument, RoundTripsThroughCommandLineToArgvW) {
    const wchar_t* values[] = {
        L"https://update.example/ppt tool/",
        L"C:\\Program Files\\Tamber PPT tool\\TamberPptTool.exe",
        L"C:\\Tamber\\",          // trailing backslash
        L"C:\\Tamber\\\\",        // two trailing backslashes
        L"a\"b",                  // a quote
        L"a\\\"b",                // backslash before a quote
        L"a\\\\\"b\\",            // two backslashes, quote, trailing backslash
        L"\"",                    //
        L"",                      // empty value stays one argument
        L"  spaced  \t tabs ",    //
        L"\\\\server\\share\\x",  // UNC path
        L"中文 路径\\程序.exe",   //
    };
    for (const wchar_t* value : values) {
        std::wstring params = ElevatedParameters(value, std::wstring(value) + L"\\x");
        // A plain program name goes first because CommandLineToArgvW splits the first argument by
        // different rules. With it, two switches with values and --yes make six arguments.
        auto args = Split(L"Update.exe " + params);
        // Must stop the test on a mismatch, since the checks below index up to args[5].
        ASSERT_EQ(args.size(), 6u) << WideToUtf8(params);
        EXPECT_EQ(args[1], L"--yes");
        EXPECT_EQ(args[2], L"--url");
        EXPECT_EQ(args[3], value) << WideToUtf8(params);
        EXPECT_EQ(args[4], L"--app");
        EXPECT_EQ(args[5], std::wstring(value) + L"\\x") << WideToUtf8(params);
    }
    // The round trip alone would accept other spellings, so two exact forms are pinned. Here the
    // final backslash is doubled; otherwise it would escape the closing quote.
    EXPECT_EQ(QuoteArgument(L"C:\\a b\\"), L"\"C:\\a b\\\\\"");
    // One backslash before a quote becomes three: two stand for the backslash, the third escapes
    // the quote.
    EXPECT_EQ(QuoteArgument(L"a\\\"b"), L"\"a\\\\\\\"b\"");
}

// The rows show that switch names ignore case, the last of two equal switches wins, and an unknown
// switch or one lacking its value changes nothing. A value is taken even if it looks like a
// switch: --url --yes gives "--yes/" and leaves yes false. A missing final slash is added to the
// URL, but an empty URL stays empty.
TEST(ApplyCommandLine, SwitchesDefaultsAndOddities) {
    const struct {
        const wchar_t* commandLine;
        const wchar_t* url;
        const wchar_t* app;
        bool yes;
    } cases[] = {
        {L"Update.exe", L"https://d/", L"C:\\d\\TamberPptTool.exe", false},
        {L"Update.exe --url http://h/x/", L"http://h/x/", L"C:\\d\\TamberPptTool.exe", false},
        {L"Update.exe --url http://h/x", L"http://h/x/", L"C:\\d\\TamberPptTool.exe", false},
        {L"Update.exe --url \"\"", L"", L"C:\\d\\TamberPptTool.exe", false},
        {L"Update.exe --URL http://a/ --Url http://b/", L"http://b/", L"C:\\d\\TamberPptTool.exe",
         false},
        {L"Update.exe --App \"C:\\e f\\T.exe\" --YES", L"https://d/", L"C:\\e f\\T.exe", true},
        {L"Update.exe --bogus --yes --url", L"https://d/", L"C:\\d\\TamberPptTool.exe", true},
        {L"Update.exe --app", L"https://d/", L"C:\\d\\TamberPptTool.exe", false},
        {L"Update.exe --url --yes", L"--yes/", L"C:\\d\\TamberPptTool.exe", false},
    };
    for (const auto& c : cases) {
        UpdaterArguments args;
        // Defaults are set anew for each row, so an expected value equal to them means the command
        // line left that field alone.
        args.baseUrl = L"https://d/";
        args.appPath = L"C:\\d\\TamberPptTool.exe";
        ApplyCommandLine(c.commandLine, args);
        EXPECT_EQ(args.baseUrl, c.url) << WideToUtf8(c.commandLine);
        EXPECT_EQ(args.appPath, c.app) << WideToUtf8(c.commandLine);
        EXPECT_EQ(args.assumeYes, c.yes) << WideToUtf8(c.commandLine);
    }
}

// Letter case, slash direction and dot segments must not matter, but the resolved folder must:
// Tamber\sub\..\. leads back to Tamber and passes, while Tamber\.. leads to its parent and is
// refused although the file name matches.
TEST(IsProgramBesideUpdater, OnlyTheSameFileNameAfterResolving) {
    const std::wstring beside = L"C:\\Program Files\\Tamber\\TamberPptTool.exe";
    const struct {
        const wchar_t* app;
        bool accepted;
    } cases[] = {
        {L"C:\\Program Files\\Tamber\\TamberPptTool.exe", true},
        {L"c:\\program files\\tamber\\TAMBERPPTTOOL.EXE", true},
        {L"C:/Program Files/Tamber/TamberPptTool.exe", true},
        {L"C:\\Program Files\\Tamber\\sub\\..\\.\\TamberPptTool.exe", true},
        {L"C:\\Program Files\\Tamber\\Update.exe", false},
        {L"C:\\Program Files\\Tamber\\TamberPptTool.exe.old", false},
        {L"C:\\Program Files\\Other\\TamberPptTool.exe", false},
        {L"C:\\Program Files\\Tamber\\..\\TamberPptTool.exe", false},
        {L"C:\\Windows\\System32\\drivers\\etc\\hosts", false},
        {L"\\\\server\\share\\TamberPptTool.exe", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProgramBesideUpdater(c.app, beside), c.accepted) << WideToUtf8(c.app);
    // An empty expected path accepts nothing, not even a valid program path.
    EXPECT_FALSE(IsProgramBesideUpdater(beside, L""));
}

}  // namespace
}  // namespace tpt
