/*
 * Keeps two records per page: the ink a picture was last asked for, with how that went, and the
 * ink last handed out for writing. Check, BeforeTurn and InkRests all decide through Take, and the
 * outcome reported afterwards settles whether Take may ask again. SlideKept links the two records
 * by clearing the written one.
 */
#include "tool/annotations/CapturePlan.h"

namespace tpt {

void CapturePlan::Reset() {
    taken.clear();
    written.clear();
    hasLast = false;
}

bool CapturePlan::Take(int page, const InkSignature& ink, bool evenIfUnconfirmed) {
    if (!ink.HasInk())
        return false;
    // A page not seen before starts with empty ink, which never equals ink that passed HasInk, so
    // it is asked for.
    Taken& entry = taken[page];
    if (entry.ink == ink) {
        switch (entry.slide) {
            case Slide::Kept:
                return false;
            case Slide::Asked:
                if (!evenIfUnconfirmed)
                    return false;
                break;
            case Slide::Lost:
                if (entry.failures >= kMostFailures)
                    return false;
                break;
        }
    } else {
        // New ink gets a fresh count of failures.
        entry.failures = 0;
    }
    entry.ink = ink;
    entry.slide = Slide::Asked;
    return true;
}

bool CapturePlan::Check(int page, const InkSignature& ink) {
    const bool resting = hasLast && lastPage == page && lastInk == ink;
    // Remembered even when nothing is taken, since the next check compares with it.
    hasLast = true;
    lastPage = page;
    lastInk = ink;
    return resting && Take(page, ink, false);
}

bool CapturePlan::BeforeTurn(int page, const InkSignature& ink) {
    return Take(page, ink, true);
}

bool CapturePlan::InkRests(int page, const InkSignature& ink) {
    return Take(page, ink, false);
}

void CapturePlan::SlideKept(int page) {
    auto it = taken.find(page);
    if (it == taken.end())
        return;
    it->second.slide = Slide::Kept;
    it->second.failures = 0;
    written.erase(page);
}

// The failure count stays as it is, so lost turns don't use up the tries.
void CapturePlan::ForgetTaken(int page) {
    if (auto it = taken.find(page); it != taken.end())
        it->second.slide = Slide::Lost;
}

void CapturePlan::SlideFailed(int page) {
    if (auto it = taken.find(page); it != taken.end()) {
        it->second.slide = Slide::Lost;
        ++it->second.failures;
    }
}

void CapturePlan::SlideGivenUp(int page) {
    if (auto it = taken.find(page); it != taken.end()) {
        it->second.slide = Slide::Lost;
        // Filling the count at once makes Take refuse until the ink changes.
        it->second.failures = kMostFailures;
    }
}

std::vector<int> CapturePlan::PagesToWrite(const std::map<int, InkSignature>& pages) {
    std::vector<int> result;
    for (const auto& [page, ink] : pages) {
        if (!ink.HasInk())
            continue;
        auto it = written.find(page);
        if (it != written.end() && it->second == ink)
            continue;
        // Marked before the write is done; ForgetWritten undoes it.
        written[page] = ink;
        result.push_back(page);
    }
    return result;
}

void CapturePlan::ForgetWritten(int page) {
    written.erase(page);
}

}  // namespace tpt
