#pragma once
// The thread that takes slide pictures and hands the annotated slides to the
// page thread (PageWriter) to be written, so that neither costs the
// user-interface thread anything but a queue entry. Jobs run in the order they
// were given. The slides taken are kept PNG-encoded in memory until the show
// they belong to is over: one per page (two for a page taken again in the last
// kLateTurnMs); the page thread holds the composed pictures of pages whose
// file could not be written yet.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tool/annotations/AnnotatedPicture.h"
#include "tool/annotations/PageWriter.h"

namespace tpt {

// What became of a slide picture asked for with TakeSlide.
enum class SlideOutcome {
    Kept,       // the page's slide from now on
    Overtaken,  // a turn came first or after (it may show another slide): not kept
    Failed,     // the window gave no picture, or it could not be kept
    GivenUp,    // the show did not answer in time: not taken
};
struct SlideReport {
    int page = 0;
    SlideOutcome outcome = SlideOutcome::Kept;
    friend bool operator==(const SlideReport&, const SlideReport&) = default;
};

class AnnotationWriter {
  public:
    AnnotationWriter();
    ~AnnotationWriter();
    AnnotationWriter(const AnnotationWriter&) = delete;
    AnnotationWriter& operator=(const AnnotationWriter&) = delete;

    // Set before Start. Runs on the writer's thread after a write that failed;
    // the failure waits in TakeFailure. The pages that failed are held,
    // composed, and written on a later try: PageWriter::kRetryDelayMs after the last job,
    // with the next Write or RetryFailedWrites, and once more as the thread
    // ends; what is still not written then is said lost in the log. At most
    // PageWriter::kMostFailedBytes of them are held; a page beyond that is lost (and said).
    std::function<void()> onWriteFailed;

    // The delay before a later try, unless PageWriter::kRetryDelayMs (set before Start).
    void SetRetryDelay(uint64_t ms);
    // The pages that failed are tried again now.
    void RetryFailedWrites();

    void Start();
    // Finishes what is queued and ends the threads. A thread still busy after
    // the timeout (a show that does not answer) is left to end by itself:
    // false then, and whatever it may still use (GDI+) must stay until the
    // process exits. A later call waits no more; it says whether it has ended.
    bool Stop(DWORD timeoutMs = 10000);

    // How long after a turn the program may learn of it: the presenter's own
    // turns (a clicker, the keyboard) are read by the poller.
    static constexpr uint64_t kLateTurnMs = 1200;

    // Milliseconds of a monotonic clock, GetTickCount64 unless set (before Start).
    void SetClock(std::function<uint64_t()> now);

    // Takes the show window's picture as the slide of page. A picture begun
    // before a later PageTurned is dropped, unless it was asked for just
    // before the tool turns the page itself (beforeTurn). A picture of the
    // page still waiting its turn is taken before the turn then, not twice.
    void TakeSlide(HWND window, int page, bool beforeTurn);
    // The show may show another slide from now on. noticedLate: the turn was
    // learnt after the fact, so pictures begun in the last kLateTurnMs may
    // show the next slide already: they are dropped, and a page keeps the
    // picture it had before them.
    void PageTurned(bool noticedLate) noexcept;
    // What became of each picture asked for, and of the pages a late turn
    // left without any slide picture (Overtaken), since the last call, in
    // the order it happened.
    std::vector<SlideReport> TakeSlideReports();
    // One picture per page into Pictures\Tamber PPT tool\<folderName>, each
    // over the slide taken for it by then.
    void Write(std::wstring folderName, std::vector<PageInk> pages);
    // The picture of this show written under that name goes (its page's ink went).
    void Remove(std::wstring folderName, std::wstring fileName);
    // The slides taken so far belong to a show that is over.
    void ForgetSlides();

    WriteFailure TakeFailure();
    // True once every job given so far is done (tests wait for the thread with it).
    bool Idle() const;
    // The slide pictures held now: one per page taken, and for a page taken
    // again within the last kLateTurnMs the one before it.
    size_t HeldSlides() const;

  private:
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace tpt
