#pragma once
// The lines waiting for the log's writer thread: at most a fixed number, so
// that a log that cannot keep up (a roaming profile on a slow server) costs a
// caller no more than a queue entry. A line that finds the queue full is
// dropped and counted; the count is told in a line of its own after the
// lines that were kept.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tpt {

// Where a line goes: its local time and text. False when it was not written.
using LogSink = std::function<bool(const SYSTEMTIME& localTime, std::wstring_view text)>;

struct LogEntry {
    SYSTEMTIME time{};
    std::wstring text;
    std::shared_ptr<const LogSink> sink;  // the log that was open when it was written
};

// "log: 12 lines dropped (the log could not keep up)"
std::wstring DroppedLinesText(uint64_t count);

class LogQueue {
  public:
    explicit LogQueue(size_t capacity) noexcept : capacity_(capacity) {}

    // False when the queue is full: the line is dropped and counted.
    bool Push(LogEntry entry);
    // Every waiting line in order and, when lines were dropped since the last
    // call, the line that says how many (at the time given, to the last
    // line's log).
    std::vector<LogEntry> TakeAll(const SYSTEMTIME& now);

    size_t Size() const noexcept { return entries_.size(); }
    uint64_t Dropped() const noexcept { return dropped_; }

  private:
    size_t capacity_;
    std::deque<LogEntry> entries_;
    uint64_t dropped_ = 0;
    std::shared_ptr<const LogSink> droppedSink_;
};

}  // namespace tpt
