#pragma once
// What a show is read for once, besides its position at every read: the deck
// (the slides' aspect and every slide's ID) and the show's range (its
// settings and whether each slide is hidden). Both ask every slide, several
// cross-process calls each, which a large deck with a slow program cannot
// answer within one read's deadline; so each read adds a part (a bounded
// number of slides, begun within a time budget) where the last part ended.
// A read that did not come back in time makes the parts wait a while, longer
// each time, and smaller. What was read is told once, when complete, and
// read again for a new show or when the deck's slide count changes. Pure logic.

#include "tool/show/ShowRange.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tpt {

// The part of the bulk reads one read is asked to add.
struct BulkStep {
    enum class Part { None, Deck, Range };
    Part part = Part::None;
    int first = 1;  // the first slide of this part, 1-based (1: the deck's or range's head too)
    int last = 0;   // the last slide it may read
    // Slides are begun only within this long of the part's start, so that the
    // read stays well inside its deadline.
    uint64_t budgetMs = 0;
};

// What the read found for its step.
struct BulkAnswer {
    int deckCount = 0;  // the deck's slide count this read found; 0 when not known
    // Deck, from slide 1: the slides' width over their height; 0 when not known.
    float aspect = 0;
    // Range, from slide 1: the show's settings (the hidden slides aside).
    ShowRangeFacts settings;
    // Per slide from the step's first on: its ID (Deck), 1 hidden or 0 (Range).
    std::vector<int> values;
    // A slide gave nothing (no ID, no transition), or there is no slide
    // collection: what is asked of every slide is not known.
    bool broken = false;
};

class BulkReads {
  public:
    // More slides than are asked their ID or whether they are hidden.
    static constexpr int kMostSlides = 2000;
    static constexpr int kSlidesPerRead = 200;
    static constexpr int kFewestSlidesPerRead = 10;
    static constexpr uint64_t kBudgetMs = 600;
    static constexpr uint64_t kFirstBackOffMs = 2000;
    static constexpr uint64_t kLongestBackOffMs = 32000;

    // The part the next read of this show adds; Part::None when all is read
    // or the parts are waiting after a read that did not come back. A new
    // generation (another show) starts everything afresh.
    BulkStep Next(uint32_t generation, uint64_t now);
    // A read that came back, with or without a step (its slide count is
    // looked at either way: another count reads the deck again).
    void Took(const BulkStep& step, const BulkAnswer& answer, uint64_t now);
    // A read that did not come back within its deadline.
    void TimedOut(const BulkStep& step, uint64_t now);

    // What is complete and not yet told: the deck (aspect, slide IDs), and
    // whether the show is the whole deck (see ShowIsWholeDeck).
    bool DeckToTell() const noexcept { return deck_.done && !deck_.told; }
    float Aspect() const noexcept { return aspect_; }
    const std::vector<int>& SlideIds() const noexcept { return slideIds_; }
    std::optional<bool> ShowIsDeckToTell() const noexcept;
    // The report that carried what DeckToTell and ShowIsDeckToTell gave was delivered.
    void Told() noexcept;

    // The deck's slide count the reads are for (0 before the first).
    int DeckCount() const noexcept { return deckCount_; }
    // How many slides the show runs through, once its range is read; 0 before.
    int ShowCount() const noexcept { return range_.done ? showCount_ : 0; }
    // A part was read and more is to come: the next read may come soon
    // rather than at the reads' own rhythm (not while the parts wait).
    bool UnderWay(uint64_t now) const noexcept {
        return underWay_ && !(waitUntil_ && now < *waitUntil_);
    }
    // The slides a part may have now (halved after each read that did not come back).
    int SlidesPerRead() const noexcept { return perRead_; }

  private:
    struct Progress {
        bool done = false;
        bool told = false;
        int next = 1;  // the next slide to read; 1: the head first
    };
    void Restart(int deckCount);
    // The last slide the parts read (the deck's count, bounded).
    int LastSlide() const noexcept;
    BulkStep StepOf(BulkStep::Part part, const Progress& progress) const noexcept;
    void TakeDeck(const BulkStep& step, const BulkAnswer& answer);
    void TakeRange(const BulkStep& step, const BulkAnswer& answer);

    std::optional<uint32_t> generation_;
    int deckCount_ = 0;
    Progress deck_;
    Progress range_;
    float aspect_ = 0;
    std::vector<int> slideIds_;
    ShowRangeFacts facts_;
    int showCount_ = 0;
    bool showIsDeck_ = false;
    int perRead_ = kSlidesPerRead;
    uint64_t backOffMs_ = kFirstBackOffMs;
    std::optional<uint64_t> waitUntil_;
    bool underWay_ = false;
};

}  // namespace tpt
