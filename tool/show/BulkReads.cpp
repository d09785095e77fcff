#include "tool/show/BulkReads.h"

#include <algorithm>

namespace tpt {

BulkStep BulkReads::Next(uint32_t generation, uint64_t now) {
    if (generation_ != generation) {
        generation_ = generation;
        Restart(0);
        perRead_ = kSlidesPerRead;
        backOffMs_ = kFirstBackOffMs;
        waitUntil_.reset();
    }
    if (waitUntil_ && now < *waitUntil_)
        return {};
    if (!deck_.done)
        return StepOf(BulkStep::Part::Deck, deck_);
    if (!range_.done)
        return StepOf(BulkStep::Part::Range, range_);
    return {};
}

BulkStep BulkReads::StepOf(BulkStep::Part part, const Progress& progress) const noexcept {
    BulkStep step;
    step.part = part;
    step.first = progress.next;
    // Before the deck's count is known the read bounds the part by the count it finds.
    step.last = progress.next + perRead_ - 1;
    if (deckCount_ > 0)
        step.last = std::min(step.last, LastSlide());
    step.budgetMs = kBudgetMs;
    return step;
}

void BulkReads::Took(const BulkStep& step, const BulkAnswer& answer, uint64_t) {
    if (answer.deckCount > 0 && deckCount_ > 0 && answer.deckCount != deckCount_) {
        // The deck was edited: what was read of it no longer holds.
        Restart(answer.deckCount);
        return;
    }
    if (step.part == BulkStep::Part::None || answer.deckCount <= 0)
        return;  // nothing of the deck was read: the same part comes again
    if (deckCount_ == 0)
        deckCount_ = answer.deckCount;
    waitUntil_.reset();
    backOffMs_ = kFirstBackOffMs;
    if (step.part == BulkStep::Part::Deck && !deck_.done && step.first == deck_.next)
        TakeDeck(step, answer);
    else if (step.part == BulkStep::Part::Range && deck_.done && !range_.done &&
             step.first == range_.next)
        TakeRange(step, answer);
    underWay_ = !(deck_.done && range_.done);
}

void BulkReads::TakeDeck(const BulkStep& step, const BulkAnswer& answer) {
    if (step.first == 1) {
        aspect_ = answer.aspect;
        slideIds_.clear();
    }
    if (answer.broken) {
        slideIds_.clear();  // a program that gives no IDs, or not all
        deck_.done = true;
        return;
    }
    slideIds_.insert(slideIds_.end(), answer.values.begin(), answer.values.end());
    deck_.next += static_cast<int>(answer.values.size());
    deck_.done = deck_.next > LastSlide();
}

void BulkReads::TakeRange(const BulkStep& step, const BulkAnswer& answer) {
    if (step.first == 1) {
        facts_ = answer.settings;
        facts_.hidden.clear();
    }
    facts_.deckCount = deckCount_;
    // A named show lists its own slides: whether they are hidden does not matter.
    bool done = facts_.type == ShowRangeType::Named;
    if (!done && answer.broken) {
        facts_.hidden.clear();  // not known for every slide: none counts as hidden
        done = true;
    }
    if (!done) {
        for (int value : answer.values)
            facts_.hidden.push_back(value != 0);
        range_.next += static_cast<int>(answer.values.size());
        done = range_.next > LastSlide();
    }
    if (!done)
        return;
    range_.done = true;
    showCount_ = ShowSlideCount(facts_);
    showIsDeck_ = ShowIsWholeDeck(facts_);
}

void BulkReads::TimedOut(const BulkStep& step, uint64_t now) {
    if (step.part == BulkStep::Part::None)
        return;
    // The part may have been too large for the program: smaller, and not at once.
    waitUntil_ = now + backOffMs_;
    backOffMs_ = std::min(backOffMs_ * 2, kLongestBackOffMs);
    perRead_ = std::max(kFewestSlidesPerRead, perRead_ / 2);
}

std::optional<bool> BulkReads::ShowIsDeckToTell() const noexcept {
    if (!range_.done || range_.told)
        return std::nullopt;
    return showIsDeck_;
}

void BulkReads::Told() noexcept {
    deck_.told = deck_.told || deck_.done;
    range_.told = range_.told || range_.done;
}

void BulkReads::Restart(int deckCount) {
    deckCount_ = deckCount;
    deck_ = {};
    range_ = {};
    aspect_ = 0;
    slideIds_.clear();
    facts_ = {};
    showCount_ = 0;
    showIsDeck_ = false;
    underWay_ = false;
}

int BulkReads::LastSlide() const noexcept {
    return std::min(deckCount_, kMostSlides);
}

}  // namespace tpt
