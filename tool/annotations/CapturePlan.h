#pragma once
// When a slide's picture is taken and which slides are written, as plain
// bookkeeping over what the ink of each page looks like (its signature).
// A slide is taken once its ink changed and then stayed the same for one
// check, or as the last pointer lets go of it (the presenter's pointer
// rests), or just before the tool turns the page away from ink not yet taken; pages are written
// when their ink differs from what was last written.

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
    // A new show: nothing taken, nothing written.
    void Reset();

    // One periodic check of the current page. True when the slide is to be
    // taken now; it then counts as taken for this ink.
    bool Check(int page, const InkSignature& ink);
    // The tool is about to turn the page. True when the slide is to be taken
    // first; it then counts as taken for this ink.
    bool BeforeTurn(int page, const InkSignature& ink);
    // The last pointer drawing or erasing let go: the ink rests as it is. The
    // same rule as before a turn.
    bool InkRests(int page, const InkSignature& ink) { return BeforeTurn(page, ink); }

    // The page's slide picture was lost: it is taken again the next time its
    // ink rests or a check finds it resting.
    void ForgetTaken(int page);

    // Of the pages given with their current ink, those to write now: with ink
    // and not written with this very ink before. Marks them written.
    std::vector<int> PagesToWrite(const std::map<int, InkSignature>& pages);
    // A written page failed to be kept: it is written again next time.
    void ForgetWritten(int page);

  private:
    bool Take(int page, const InkSignature& ink);

    std::map<int, InkSignature> taken;
    std::map<int, InkSignature> written;
    bool hasLast = false;
    int lastPage = 0;
    InkSignature lastInk;
};

}  // namespace tpt
