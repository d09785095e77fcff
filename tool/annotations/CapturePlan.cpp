#include "tool/annotations/CapturePlan.h"

namespace tpt {

void CapturePlan::Reset() {
    taken.clear();
    written.clear();
    hasLast = false;
}

bool CapturePlan::Take(int page, const InkSignature& ink) {
    if (!ink.HasInk())
        return false;
    auto it = taken.find(page);
    if (it != taken.end() && it->second == ink)
        return false;
    taken[page] = ink;
    return true;
}

bool CapturePlan::Check(int page, const InkSignature& ink) {
    const bool resting = hasLast && lastPage == page && lastInk == ink;
    hasLast = true;
    lastPage = page;
    lastInk = ink;
    return resting && Take(page, ink);
}

bool CapturePlan::BeforeTurn(int page, const InkSignature& ink) {
    return Take(page, ink);
}

void CapturePlan::ForgetTaken(int page) {
    taken.erase(page);
}

std::vector<int> CapturePlan::PagesToWrite(const std::map<int, InkSignature>& pages) {
    std::vector<int> result;
    for (const auto& [page, ink] : pages) {
        if (!ink.HasInk())
            continue;
        auto it = written.find(page);
        if (it != written.end() && it->second == ink)
            continue;
        written[page] = ink;
        result.push_back(page);
    }
    return result;
}

void CapturePlan::ForgetWritten(int page) {
    written.erase(page);
}

}  // namespace tpt
