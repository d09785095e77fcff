#pragma once
// When a slide's picture is taken and which slides are written, as plain
// bookkeeping over what the ink of each page looks like (its signature).
// A slide is taken once its ink changed and then stayed the same for one
// check, or as the last pointer lets go of it (the presenter's pointer
// rests), or just before the tool turns the page away from ink not yet taken
// (or whose picture the writer has not confirmed yet); pages are written when
// their ink differs from what was last written, or their slide was taken again:
// during the show as they rest (turned away from, or shown and left alone for
// a while, with their slide's picture there), and at its end whatever is left.

#include <cstdint>
#include <map>
#include <vector>

namespace tpt {

// What identifies a page's ink at one moment: a stroke drawn, grown, cut or
// removed changes it.
struct InkSignature {
    uint64_t strokes = 0;
    uint64_t points = 0;
    uint64_t serials = 0;  // a mix of the strokes' serials

    bool HasInk() const noexcept { return strokes != 0; }
    friend bool operator==(const InkSignature&, const InkSignature&) = default;
};

class CapturePlan {
  public:
    // A picture that could not be made this many times in a row for the same
    // ink is not asked for again until the ink changes.
    static constexpr int kMostFailures = 3;
    // The shown page is written during the show once its ink stayed the same
    // for this many checks in a row.
    static constexpr int kChecksBeforeWrite = 5;

    // A new show: nothing taken, nothing written.
    void Reset();

    // One periodic check of the current page. True when the slide is to be
    // taken now; it then counts as asked for this ink.
    bool Check(int page, const InkSignature& ink);
    // The tool is about to turn the page. True when the slide is to be taken
    // first: its ink was not taken, or its picture is still unconfirmed (a
    // picture under way when the page turns is not kept).
    bool BeforeTurn(int page, const InkSignature& ink);
    // The last pointer drawing or erasing let go: the ink rests as it is. True
    // when the slide is to be taken for this ink.
    bool InkRests(int page, const InkSignature& ink);

    // What the writer made of the picture last asked for a page.
    // Kept: the page's slide is there; the page is written (again) with it.
    void SlideKept(int page);
    // Lost to a turn: it is taken again the next time its ink rests, a check
    // finds it resting or the tool turns away from it.
    void ForgetTaken(int page);
    // Not made (the window gave nothing): taken again like a lost one, at
    // most kMostFailures times in a row.
    void SlideFailed(int page);
    // Given up (the show does not answer): not asked again for this ink.
    void SlideGivenUp(int page);

    // Of the pages given with their current ink, those to write now: with ink
    // and not written with this very ink (and slide) before. Marks them written.
    std::vector<int> PagesToWrite(const std::map<int, InkSignature>& pages);
    // The same during the show, for the pages that rest: not the shown one
    // (shownPage) unless its ink stayed the same for kChecksBeforeWrite of
    // these calls, and a slide's page only once its picture is there or none
    // is to come (the board's pages, numbered below 0, have none). One call a
    // check.
    std::vector<int> RestingPagesToWrite(const std::map<int, InkSignature>& pages, int shownPage);
    // Pages written before that have no ink now (not among pages, or empty):
    // their pictures are to go. Forgets them.
    std::vector<int> WrittenWithoutInk(const std::map<int, InkSignature>& pages);
    // A written page failed to be kept: it is written again next time.
    void ForgetWritten(int page);

  private:
    enum class Slide { Asked, Kept, Lost };
    struct Taken {
        InkSignature ink;
        Slide slide = Slide::Lost;
        int failures = 0;
    };
    bool Take(int page, const InkSignature& ink, bool evenIfUnconfirmed);
    // Its slide's picture for this ink is there, or none is to come.
    bool SlideSettled(int page, const InkSignature& ink) const;
    bool Unwritten(int page, const InkSignature& ink) const;

    std::map<int, Taken> taken;
    std::map<int, InkSignature> written;
    bool hasLast = false;
    int lastPage = 0;
    InkSignature lastInk;
    // The shown page as RestingPagesToWrite last saw it, and for how many calls.
    bool hasShown = false;
    int shownPage = 0;
    InkSignature shownInk;
    int shownQuiet = 0;
};

}  // namespace tpt
