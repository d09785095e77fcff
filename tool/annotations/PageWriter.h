#pragma once
// The thread that composes, encodes and writes the annotated pages, apart
// from the one that takes the slides' pictures: a page being encoded (a
// tenth of a second and more at 1080p) never holds up a picture asked for
// just before a turn. It runs below normal priority, so that the show and
// the ink go first. Pages whose file could not be written are held,
// composed, and tried again.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tool/annotations/AnnotatedPicture.h"

namespace tpt {

// What a write could not do: the first error and the pages it lost.
struct WriteFailure {
    DWORD error = 0;
    std::vector<int> pages;
};

// One page to write: its ink and the slide under it (PNG bytes; none for the
// board's pages or a slide that has no picture).
struct PageToWrite {
    PageInk ink;
    std::vector<uint8_t> slidePng;
};

class PageWriter {
  public:
    PageWriter();
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Set before Start. Runs on the writer's thread after a write that failed;
    // the failure waits in TakeFailure. The pages that failed are tried again
    // kRetryDelayMs after the last job, with the next Write or Retry, and once
    // more as the thread ends; what is still not written then is said lost in
    // the log. At most kMostFailedBytes of them are held; a page beyond that
    // is lost (and said).
    std::function<void()> onWriteFailed;
    static constexpr uint64_t kRetryDelayMs = 30000;
    static constexpr size_t kMostFailedBytes = size_t{256} << 20;
    void SetRetryDelay(uint64_t ms);

    void Start();
    // Finishes what is queued and ends the thread; false when it is still busy
    // after the timeout (left to end by itself).
    bool Stop(DWORD timeoutMs);

    // One picture per page into Pictures\Tamber PPT tool\<folder of the show>.
    // Each show (counted by its caller) gets folders of its own: a folder an
    // earlier show made under the same name is left to it.
    void Write(uint32_t show, std::wstring folderName, std::vector<PageToWrite> pages);
    // A page whose ink went after it was written: its picture goes too.
    void Remove(uint32_t show, std::wstring folderName, std::wstring fileName);
    // The pages that failed are tried again now.
    void Retry();

    WriteFailure TakeFailure();
    bool Idle() const;
    // Failed pages held for a later try.
    size_t HeldPages() const;

  private:
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace tpt
