#pragma once
// The process's log: what a presenter can send when something went wrong on
// their machine. The tool writes %APPDATA%\TamberPptTool\log.txt, the updater
// update-log.txt beside it; UTF-8, one line per event stamped with the local
// time, at most 512 KiB per file (then renamed to "<file>.1", replacing the
// older one, and begun afresh).
//
// Use, from any thread, at any time:
//
//     tpt::Log::Write(L"show taken up: powerpnt.exe, window 0,0 1920x1080, monitor 1, dpi 144");
//     tpt::Log::Write(L"automation: SlideShowWindows failed " + tpt::Log::Hex(hr));
//
// - One call per event: a state that changed, a step taken, a failure. Never
//   per pen point, per tick or per poller read; a failure that repeats is
//   written once (per show, per run).
// - Never the user's file contents, the text typed into the program, key
//   material or the contents of an update record's signature.
// - Write never throws and never waits for the file: the line goes into a
//   queue of at most kLogQueueLines that a thread of the log's own writes out.
//   A log that cannot be written (no folder, a full disk, a file held open)
//   loses the line; one that cannot keep up (a slow server) drops the lines
//   that find the queue full and then says how many in a line of its own.
// - At exit, Flush waits a bounded time for the queue to be written.
// - Before Open (and in tests that open none) Write does nothing.
// - Text is one line: line breaks in it become spaces.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/LogFile.h"
#include "common/LogQueue.h"

namespace tpt {

inline constexpr wchar_t kToolLogName[] = L"log.txt";
inline constexpr wchar_t kUpdaterLogName[] = L"update-log.txt";
// Lines that may wait for the writer thread.
inline constexpr size_t kLogQueueLines = 1000;
// How long the end of a program waits for its last lines to be written.
inline constexpr DWORD kLogExitWaitMs = 2000;

class Log {
  public:
    // From now on this process writes %APPDATA%\TamberPptTool\<fileName>
    // (the folder is made when missing). Called once at start-up; an elevated
    // process opens it Guarded (LogFile.h).
    static void Open(const wchar_t* fileName, LogMode mode = LogMode::Plain) noexcept;
    // The seam of the tests: this process writes `path`, with `limit` bytes
    // per file; an empty path closes the log again. The lines written so far
    // go to the log they were written for first (waited for a bounded time).
    static void OpenAt(const std::wstring& path, uint64_t limit,
                       LogMode mode = LogMode::Plain) noexcept;
    // The seam of the queue's tests: the lines go to sink, on the writer's thread.
    static void OpenSink(LogSink sink, const std::wstring& path = L"") noexcept;
    // Queues one line; false when it was not taken (no log open, the queue
    // full). Whether the file takes it is the writer thread's to find out.
    static bool Write(std::wstring_view event) noexcept;
    // Waits up to timeoutMs until every line queued so far has been written
    // (or lost); false when lines still wait.
    static bool Flush(DWORD timeoutMs) noexcept;
    // The file written now, empty before Open.
    static std::wstring Path();

    // 0x80004005: HRESULTs and other codes as they are looked up.
    static std::wstring Hex(uint32_t value);
    // "0,0 1920x1080": a rectangle as position and size.
    static std::wstring Rect(const RECT& rect);
};

}  // namespace tpt
