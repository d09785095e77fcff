#include "common/LogQueue.h"

#include <utility>

namespace tpt {

std::wstring DroppedLinesText(uint64_t count) {
    return L"log: " + std::to_wstring(count) + (count == 1 ? L" line dropped" : L" lines dropped") +
           L" (the log could not keep up)";
}

bool LogQueue::Push(LogEntry entry) {
    if (entries_.size() >= capacity_) {
        ++dropped_;
        droppedSink_ = entry.sink;
        return false;
    }
    entries_.push_back(std::move(entry));
    return true;
}

std::vector<LogEntry> LogQueue::TakeAll(const SYSTEMTIME& now) {
    std::vector<LogEntry> taken;
    taken.reserve(entries_.size() + 1);
    for (LogEntry& entry : entries_)
        taken.push_back(std::move(entry));
    entries_.clear();
    // A line is dropped only while the queue is full, so every drop came after
    // the lines taken here.
    if (dropped_ > 0) {
        taken.push_back(LogEntry{now, DroppedLinesText(dropped_), std::move(droppedSink_)});
        dropped_ = 0;
        droppedSink_.reset();
    }
    return taken;
}

}  // namespace tpt
