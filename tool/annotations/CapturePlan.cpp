/*
 * Keeps two maps by page: taken holds the ink a picture was last asked for and how that went,
 * written the ink last handed out for writing. Check, BeforeTurn and InkRests all go through Take,
 * which marks the page Asked; the caller then reports the outcome, which turns it to Kept or Lost.
 * SlideKept and ForgetTaken also erase the page from written, so a later query hands it out again.
 * Nothing here locks, so calls must not overlap.
 */
#include "tool/annotations/CapturePlan.h"

namespace tpt {

void CapturePlan::Reset() {
    taken.clear();
    written.clear();
    hasLast = false;
    // shownQuiet can stay: with hasShown false, the next RestingPagesToWrite sets it to 0.
    hasShown = false;
}

bool CapturePlan::Take(int page, const InkSignature& ink, bool evenIfUnconfirmed) {
    if (!ink.HasInk())
        return false;
    // A new entry has an empty signature, which never equals ink that passed HasInk, so a first
    // request falls to the else branch.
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
        entry.failures = 0;
    }
    entry.ink = ink;
    entry.slide = Slide::Asked;
    return true;
}

bool CapturePlan::Check(int page, const InkSignature& ink) {
    // Compared before the fields below are overwritten; a page just turned to therefore needs two
    // checks.
    const bool resting = hasLast && lastPage == page && lastInk == ink;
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

void CapturePlan::ForgetTaken(int page) {
    if (auto it = taken.find(page); it != taken.end())
        it->second.slide = Slide::Lost;
    // A write under way may have used the picture that was lost: the page is
    // written again, over the one taken next if any.
    written.erase(page);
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
        // At the limit Take refuses this ink, even before a turn, and SlideSettled lets the page
        // be written without waiting for a picture.
        it->second.failures = kMostFailures;
    }
}

bool CapturePlan::Unwritten(int page, const InkSignature& ink) const {
    if (!ink.HasInk())
        return false;
    auto it = written.find(page);
    return it == written.end() || it->second != ink;
}

bool CapturePlan::SlideSettled(int page, const InkSignature& ink) const {
    if (page < 0)
        return true;  // the board's: drawn over its ground
    auto it = taken.find(page);
    if (it == taken.end() || it->second.ink != ink)
        return false;  // taken when it is shown next
    switch (it->second.slide) {
        case Slide::Kept:
            return true;
        case Slide::Asked:
            return false;
        case Slide::Lost:
            return it->second.failures >= kMostFailures;
    }
    return false;
}

std::vector<int> CapturePlan::PagesToWrite(const std::map<int, InkSignature>& pages) {
    std::vector<int> result;
    for (const auto& [page, ink] : pages) {
        if (!Unwritten(page, ink))
            continue;
        // Marked when handed out, before the file exists; a write that fails has to be reported
        // through ForgetWritten.
        written[page] = ink;
        result.push_back(page);
    }
    return result;
}

std::vector<int> CapturePlan::RestingPagesToWrite(const std::map<int, InkSignature>& pages,
                                                  int shown) {
    InkSignature shownNow;
    if (auto it = pages.find(shown); it != pages.end())
        shownNow = it->second;
    if (hasShown && shownPage == shown && shownInk == shownNow) {
        // With kChecksBeforeWrite at 5, the first call with new ink sets 0, the next five count 1
        // to 5, and the sixth call can hand the page out.
        ++shownQuiet;
    } else {
        shownQuiet = 0;
    }
    hasShown = true;
    shownPage = shown;
    shownInk = shownNow;
    std::vector<int> result;
    for (const auto& [page, ink] : pages) {
        if (page == shown && shownQuiet < kChecksBeforeWrite)
            continue;
        if (!Unwritten(page, ink) || !SlideSettled(page, ink))
            continue;
        written[page] = ink;
        result.push_back(page);
    }
    return result;
}

std::vector<int> CapturePlan::WrittenWithoutInk(const std::map<int, InkSignature>& pages) {
    std::vector<int> result;
    for (auto it = written.begin(); it != written.end();) {
        auto now = pages.find(it->first);
        if (now == pages.end() || !now->second.HasInk()) {
            result.push_back(it->first);
            // Erasing also means that ink drawn again later counts as unwritten, even with the
            // same signature.
            it = written.erase(it);
        } else {
            ++it;
        }
    }
    return result;
}

void CapturePlan::ForgetWritten(int page) {
    written.erase(page);
}

}  // namespace tpt
