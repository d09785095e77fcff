// The log: line format, appending, the size limit with one old file, write
// failures that leave the program running, and the process-wide entry point.

#include "common/Log.h"
#include "common/LogFile.h"
#include "common/LogQueue.h"
#include "common/LongPath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/Version.h"
#include "common/WinHandles.h"
#include "support/AppData.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

namespace tpt {
namespace {

using test::ReadFileLines;
using test::ReadFileText;
using test::TempFolder;
using namespace std::chrono_literals;

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

TEST(LogLine, StampsLocalTimeAndKeepsOneEventOnOneLine) {
    struct Case {
        SYSTEMTIME time;
        std::wstring text;
        std::string line;
    };
    const Case cases[] = {
        {Time(2026, 3, 5, 14, 7, 9, 42), L"start", "2026-03-05 14:07:09.042 start\r\n"},
        {Time(2027, 12, 31, 0, 0, 0, 0), L"", "2027-12-31 00:00:00.000 \r\n"},
        {Time(2026, 1, 1, 23, 59, 59, 999), L"a\r\nb\tc\nd",
         "2026-01-01 23:59:59.999 a  b c d\r\n"},
        // UTF-8 without a byte-order mark: the updater's Chinese status texts.
        {Time(2026, 6, 1, 8, 0, 0, 5), L"更新完成",
         "2026-06-01 08:00:00.005 \xE6\x9B\xB4\xE6\x96\xB0\xE5\xAE\x8C\xE6\x88\x90\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogLine(c.time, c.text), c.line) << test::Narrow(c.text);
}

TEST(LogFile, AppendsWholeLinesAndMakesTheFileWhenMissing) {
    TempFolder folder;
    LogFile log(folder.Child(L"log.txt"));
    EXPECT_TRUE(log.Append(Time(2026, 3, 5, 14, 7, 9, 42), L"first"));
    EXPECT_TRUE(log.Append(L"second"));
    const std::vector<std::string> lines = ReadFileLines(log.Path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2026-03-05 14:07:09.042 first");
    // The stamp of "now" is this machine's local date.
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char today[16];
    std::snprintf(today, sizeof(today), "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} second)")))
        << lines[1];
    EXPECT_EQ(lines[1].substr(0, 10), today) << "a run across midnight may see yesterday";
    EXPECT_FALSE(ReadFileText(log.Path()).starts_with("\xEF\xBB\xBF"));
}

TEST(LogFile, FullFileBecomesTheOneOldFileAndANewOneBegins) {
    TempFolder folder;
    const SYSTEMTIME t = Time(2026, 3, 5, 14, 7, 9, 42);
    const std::string line = FormatLogLine(t, L"event");  // 31 bytes
    LogFile log(folder.Child(L"log.txt"), 100);
    // Three lines fit (93 bytes); the fourth would make 124.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(log.Append(t, L"event"));
    EXPECT_EQ(ReadFileText(log.Path()).size(), 3 * line.size());
    EXPECT_TRUE(log.Append(t, L"fourth"));
    EXPECT_EQ(ReadFileText(log.OldPath()), line + line + line);
    EXPECT_EQ(ReadFileText(log.Path()), FormatLogLine(t, L"fourth"));

    // The next time it fills, the older file is replaced: one old file kept.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(log.Append(t, L"event"));
    EXPECT_TRUE(log.Append(t, L"seventh"));
    EXPECT_EQ(ReadFileText(log.OldPath()), FormatLogLine(t, L"fourth") + line + line);
    EXPECT_EQ(ReadFileText(log.Path()), FormatLogLine(t, L"seventh"));
    EXPECT_FALSE(FileExists(log.OldPath() + L".1"));
}

TEST(LogFile, TheRealLimitIs512KiB) {
    TempFolder folder;
    const SYSTEMTIME t = Time(2026, 3, 5, 14, 7, 9, 42);
    const std::string line = FormatLogLine(t, L"event");
    // A file that is one line short of the limit takes one more line.
    const std::string filler(kLogLimitBytes - 2 * line.size(), 'x');
    const std::wstring path = folder.WriteFile(L"log.txt", filler);
    LogFile log(path);
    EXPECT_TRUE(log.Append(t, L"event"));
    EXPECT_FALSE(FileExists(log.OldPath()));
    EXPECT_TRUE(log.Append(t, L"event"));
    EXPECT_EQ(ReadFileText(path).size(), kLogLimitBytes);
    EXPECT_TRUE(log.Append(t, L"event"));
    EXPECT_EQ(ReadFileText(log.OldPath()).size(), kLogLimitBytes);
    EXPECT_EQ(ReadFileText(path), line);
}

TEST(LogFile, AFileThatCannotBeWrittenOnlyLosesTheLine) {
    TempFolder folder;
    // No such folder.
    LogFile missing(folder.Child(L"absent\\log.txt"));
    EXPECT_FALSE(missing.Append(L"lost"));
    // A folder in the file's place.
    ASSERT_TRUE(::CreateDirectoryW(folder.Child(L"dir").c_str(), nullptr));
    LogFile folderInTheWay(folder.Child(L"dir"));
    EXPECT_FALSE(folderInTheWay.Append(L"lost"));

    // Held open without sharing by another program: lost while held, written after.
    LogFile held(folder.Child(L"held.txt"));
    ASSERT_TRUE(held.Append(L"before"));
    {
        UniqueFile lock(::CreateFileW(held.Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(lock);
        EXPECT_FALSE(held.Append(L"while held"));
    }
    EXPECT_TRUE(held.Append(L"after"));
    const std::vector<std::string> lines = ReadFileLines(held.Path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" before"));
    EXPECT_TRUE(lines[1].ends_with(" after"));

    // Full, and the old file cannot be replaced: the line is dropped, the size kept.
    LogFile full(folder.Child(L"full.txt"), 40);
    ASSERT_TRUE(full.Append(L"one"));
    UniqueFile oldLock(::CreateFileW(full.OldPath().c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(oldLock);
    EXPECT_FALSE(full.Append(L"two"));
    EXPECT_EQ(ReadFileLines(full.Path()).size(), 1u);
}

// Guarded: how an elevated process writes in a folder the user controls.

TEST(GuardedLog, APlainFileTakesLinesAsUnguarded) {
    TempFolder folder;
    const SYSTEMTIME t = Time(2026, 3, 5, 14, 7, 9, 42);
    // Made when missing, then appended to.
    LogFile made(folder.Child(L"update-log.txt"), kLogLimitBytes, LogMode::Guarded);
    EXPECT_TRUE(made.Append(t, L"first"));
    EXPECT_TRUE(made.Append(t, L"second"));
    EXPECT_EQ(ReadFileText(made.Path()), FormatLogLine(t, L"first") + FormatLogLine(t, L"second"));
    // A file an unelevated run wrote before.
    const std::wstring earlier = folder.WriteFile(L"earlier.txt", "earlier\r\n");
    LogFile log(earlier, kLogLimitBytes, LogMode::Guarded);
    EXPECT_TRUE(log.Append(t, L"third"));
    EXPECT_EQ(ReadFileText(earlier), "earlier\r\n" + FormatLogLine(t, L"third"));
}

TEST(GuardedLog, AFileThatIsAHardLinkToAnotherIsNotWritten) {
    TempFolder folder;
    const std::string precious = "not the log's\r\n";
    const std::wstring other = folder.WriteFile(L"other.txt", precious);
    const std::wstring path = folder.Child(L"update-log.txt");
    ASSERT_TRUE(::CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
    LogFile log(path, kLogLimitBytes, LogMode::Guarded);
    EXPECT_FALSE(log.Append(L"--url http://planted"));
    EXPECT_EQ(ReadFileText(other), precious);
    EXPECT_FALSE(FileExists(log.OldPath()));
    // The same file unguarded is written: the refusal is the mode's.
    LogFile plain(path);
    EXPECT_TRUE(plain.Append(L"plain"));
    EXPECT_NE(ReadFileText(other), precious);
}

TEST(GuardedLog, AFullFileIsNeverRenamedWhileGuarded) {
    const SYSTEMTIME t = Time(2026, 3, 5, 14, 7, 9, 42);
    const std::string line = FormatLogLine(t, L"event");  // 31 bytes
    const std::string full = line + line + line;          // 93 of 100
    struct Case {
        LogMode mode;
        bool written;
        std::string file;
        bool old;
    };
    const Case cases[] = {
        {LogMode::Plain, true, FormatLogLine(t, L"fourth"), true},
        {LogMode::Guarded, false, full, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == LogMode::Plain ? "plain" : "guarded");
        TempFolder folder;
        const std::wstring path = folder.WriteFile(L"update-log.txt", full);
        LogFile log(path, 100, c.mode);
        EXPECT_EQ(log.Append(t, L"fourth"), c.written);
        EXPECT_EQ(ReadFileText(path), c.file);
        EXPECT_EQ(FileExists(log.OldPath()), c.old);
        if (c.old) {
            EXPECT_EQ(ReadFileText(log.OldPath()), full);
        }
    }
}

TEST(GuardedLog, WritesOnlyThroughAPlainFolderAndAFileOfOneName) {
    // Wine makes no reparse point (FSCTL_SET_REPARSE_POINT fails, and
    // CreateSymbolicLinkW makes nothing), so a junction in the folder's place
    // or a symbolic link in the file's is judged here from the handle's
    // information alone; hard links and plain folders are real above.
    struct Case {
        DWORD attributes;
        DWORD links;
        bool folder;
        bool plain;
    };
    const Case cases[] = {
        {FILE_ATTRIBUTE_DIRECTORY, 1, true, true},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 1, true, false},
        {FILE_ATTRIBUTE_ARCHIVE, 1, true, false},  // a file in the folder's place
        {FILE_ATTRIBUTE_ARCHIVE, 1, false, true},
        {FILE_ATTRIBUTE_NORMAL, 1, false, true},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 1, false, false},
        {FILE_ATTRIBUTE_ARCHIVE, 2, false, false},
        {FILE_ATTRIBUTE_ARCHIVE, 0, false, false},
        {FILE_ATTRIBUTE_DIRECTORY, 1, false, false},  // a folder in the file's place
    };
    for (const Case& c : cases) {
        BY_HANDLE_FILE_INFORMATION info{};
        info.dwFileAttributes = c.attributes;
        info.nNumberOfLinks = c.links;
        EXPECT_EQ(IsPlainForGuardedLog(info, c.folder), c.plain)
            << std::hex << c.attributes << " links " << c.links << " folder " << c.folder;
    }
}

TEST(GuardedLog, AMissingFolderOrAFolderInTheFilesPlaceOnlyLosesTheLine) {
    TempFolder folder;
    LogFile missing(folder.Child(L"absent\\update-log.txt"), kLogLimitBytes, LogMode::Guarded);
    EXPECT_FALSE(missing.Append(L"lost"));
    EXPECT_FALSE(FileExists(folder.Child(L"absent")));
    ASSERT_TRUE(::CreateDirectoryW(folder.Child(L"dir").c_str(), nullptr));
    LogFile folderInTheWay(folder.Child(L"dir"), kLogLimitBytes, LogMode::Guarded);
    EXPECT_FALSE(folderInTheWay.Append(L"lost"));
}

TEST(ProcessLog, WritesNothingBeforeItIsOpened) {
    Log::OpenAt(L"", 0);
    EXPECT_FALSE(Log::Write(L"nowhere"));
    EXPECT_TRUE(Log::Path().empty());
}

TEST(ProcessLog, OpensInTheSettingsFolderOfAppData) {
    test::TempAppData appData;
    Log::Open(kToolLogName);
    const std::wstring expected = appData.Folder() + L"\\TamberPptTool\\log.txt";
    EXPECT_EQ(Log::Path(), expected);
    EXPECT_TRUE(Log::Write(L"start version 1.0.0"));
    Log::Open(kUpdaterLogName);
    EXPECT_TRUE(Log::Write(L"start version 1.0.0"));
    Log::OpenAt(L"", 0);
    EXPECT_EQ(ReadFileLines(expected).size(), 1u);
    EXPECT_EQ(ReadFileLines(appData.Folder() + L"\\TamberPptTool\\update-log.txt").size(), 1u);
}

TEST(ProcessLog, OpenedGuardedRefusesAHardLinkedFile) {
    test::TempAppData appData;
    Log::Open(kUpdaterLogName);  // makes the folder
    Log::OpenAt(L"", 0);
    const std::wstring folder = appData.Folder() + L"\\TamberPptTool";
    const std::wstring other = folder + L"\\other.txt";
    test::WriteFileText(other, "kept");
    ASSERT_TRUE(::CreateHardLinkW((folder + L"\\update-log.txt").c_str(), other.c_str(), nullptr));
    Log::Open(kUpdaterLogName, LogMode::Guarded);
    Log::Write(L"start: elevated");  // queued; the writer's thread refuses the file
    Log::OpenAt(L"", 0);
    EXPECT_EQ(ReadFileText(other), "kept");
}

TEST(ProcessLog, LinesOfSeveralThreadsStayWhole) {
    TempFolder folder;
    const std::wstring path = folder.Child(L"log.txt");
    Log::OpenAt(path, kLogLimitBytes);
    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::Write(L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i) + L" " +
                           std::wstring(40, L'a' + static_cast<wchar_t>(t)));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Log::OpenAt(L"", 0);
    const std::vector<std::string> lines = ReadFileLines(path);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    const std::regex whole(R"(.{23} thread (\d) line \d+ ([a-d])\2{39})");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(LogQueue, KeepsWhatFitsAndCountsWhatItDrops) {
    struct Case {
        size_t capacity;
        int pushed;
        int kept;
        std::vector<std::wstring> taken;  // texts, in order
    };
    const std::wstring dropped2 = L"log: 2 lines dropped (the log could not keep up)";
    const std::vector<Case> cases = {
        {3, 2, 2, {L"0", L"1"}},
        {3, 3, 3, {L"0", L"1", L"2"}},
        {3, 5, 3, {L"0", L"1", L"2", dropped2}},
        {1, 2, 1, {L"0", L"log: 1 line dropped (the log could not keep up)"}},
        {0, 2, 0, {dropped2}},
    };
    auto sink =
        std::make_shared<const LogSink>([](const SYSTEMTIME&, std::wstring_view) { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity * 100 + c.pushed);
        LogQueue queue(c.capacity);
        int kept = 0;
        for (int i = 0; i < c.pushed; ++i)
            kept += queue.Push(LogEntry{SYSTEMTIME{}, std::to_wstring(i), sink}) ? 1 : 0;
        EXPECT_EQ(kept, c.kept);
        std::vector<std::wstring> texts;
        for (const LogEntry& e : queue.TakeAll(SYSTEMTIME{}))
            texts.push_back(e.text);
        EXPECT_EQ(texts, c.taken);
        // Told once: the queue is empty and counts nothing afterwards.
        EXPECT_EQ(queue.Size(), 0u);
        EXPECT_EQ(queue.Dropped(), 0u);
        EXPECT_TRUE(queue.TakeAll(SYSTEMTIME{}).empty());
    }
}

// A log that cannot keep up (its file stuck, as on a slow server): the callers
// go on at once, the lines beyond the queue are dropped and counted, Flush
// gives up at its deadline, and once the file takes lines again the kept ones
// come first, then how many were dropped.
TEST(ProcessLog, AStuckFileNeverHoldsTheCallerAndDropsAreCounted) {
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(release);
    std::atomic<int> arrived{0};
    std::mutex lock;
    std::vector<std::wstring> written;
    Log::OpenSink(
        [&](const SYSTEMTIME&, std::wstring_view text) {
            ++arrived;
            ::WaitForSingleObject(release.get(), INFINITE);
            std::lock_guard<std::mutex> guard(lock);
            written.emplace_back(text);
            return true;
        },
        L"stuck");
    // The first line is taken by the writer, which then waits in the file.
    ASSERT_TRUE(Log::Write(L"first"));
    ASSERT_TRUE(test::WaitUntil([&] { return arrived.load() == 1; }, 10s));

    std::atomic<int> queued{0};
    std::atomic<bool> done{false};
    constexpr int kMore = static_cast<int>(kLogQueueLines) + 25;
    std::thread caller([&] {
        for (int i = 0; i < kMore; ++i)
            queued += Log::Write(L"line " + std::to_wstring(i)) ? 1 : 0;
        done = true;
    });
    EXPECT_TRUE(test::WaitUntil([&] { return done.load(); }, 20s))
        << "a caller waited for the stuck file";
    caller.join();
    EXPECT_EQ(queued.load(), static_cast<int>(kLogQueueLines));
    EXPECT_FALSE(Log::Flush(300)) << "the flush did not give up at its deadline";

    ::SetEvent(release.get());
    EXPECT_TRUE(Log::Flush(20000));
    Log::OpenAt(L"", 0);
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(written.size(), kLogQueueLines + 2);
    EXPECT_EQ(written.front(), L"first");
    EXPECT_EQ(written[1], L"line 0");
    EXPECT_EQ(written[kLogQueueLines], L"line " + std::to_wstring(kLogQueueLines - 1));
    EXPECT_EQ(written.back(), L"log: 25 lines dropped (the log could not keep up)");
}

// A profile deep enough that the log's path passes MAX_PATH still gets its
// lines, and the full file is still handed on to the old one. (Wine opens such
// paths with or without the long form; Windows only with it.)
TEST(LogFile, ALongPathTakesLinesAndRotates) {
    TempFolder root;
    std::wstring folder = root.Path();
    while (folder.size() < 300) {
        folder += L"\\" + std::wstring(60, L'd');
        ASSERT_TRUE(::CreateDirectoryW(LongPathForm(folder).c_str(), nullptr) ||
                    ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::wstring path = folder + L"\\log.txt";
    ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    LogFile file(path, 130);
    const SYSTEMTIME t{2026, 3, 4, 5, 14, 7, 9, 42};
    EXPECT_TRUE(file.Append(t, L"first line of forty characters....."));
    EXPECT_TRUE(file.Append(t, L"second line of forty characters...."));
    EXPECT_TRUE(file.Append(t, L"third line, in a new file"));
    EXPECT_EQ(ReadFileLines(LongPathForm(path)).size(), 1u);
    EXPECT_EQ(ReadFileLines(LongPathForm(file.OldPath())).size(), 2u);
    Log::OpenAt(path, kLogLimitBytes);
    EXPECT_TRUE(Log::Write(L"through the process's log"));
    Log::OpenAt(L"", 0);
    EXPECT_EQ(ReadFileLines(LongPathForm(path)).size(), 2u);
    // The deep folders go before the temporary root is removed.
    for (std::wstring f = folder; f.size() > root.Path().size(); f = f.substr(0, f.rfind(L'\\'))) {
        ::DeleteFileW(LongPathForm(f + L"\\log.txt").c_str());
        ::DeleteFileW(LongPathForm(f + L"\\log.txt.1").c_str());
        ::RemoveDirectoryW(LongPathForm(f).c_str());
    }
}

TEST(ProcessLog, FormatsCodesAndRectangles) {
    EXPECT_EQ(Log::Hex(0x80004005u), L"0x80004005");
    EXPECT_EQ(Log::Hex(5), L"0x00000005");
    EXPECT_EQ(Log::Rect(RECT{-1920, 0, 0, 1080}), L"-1920,0 1920x1080");
}

}  // namespace
}  // namespace tpt
