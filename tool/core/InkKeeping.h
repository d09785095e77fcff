#pragma once
// Keeps a presentation's ink between its shows: asks for the kept file once the
// reads name the presentation, offers to put its pages back on their slides and
// to go back to where the last show ended, and saves the document on the
// store's thread during the show (at most every 20 s while the ink changed, so
// that a crash loses at most that) and at its end. User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/core/ShowSession.h"
#include "tool/ink/InkDocument.h"
#include "tool/inkstore/InkSaveSchedule.h"
#include "tool/inkstore/KeptInk.h"
#include "tool/inkstore/KeptInkStore.h"
#include "tool/overlay/RestoreBar.h"

namespace tpt {

// Where the show is: its position and the ID of the slide there (0: none).
struct ShowPlace {
    int position = 0;
    int slideId = 0;
};

class InkKeeping {
  public:
    // How long the offer stays when nothing is done with it.
    static constexpr uint64_t kOfferMs = 30000;

    InkKeeping(InkDocument& ink, KeptInkStore& store) noexcept;
    InkKeeping(const InkKeeping&) = delete;
    InkKeeping& operator=(const InkKeeping&) = delete;

    // Off: nothing is read or saved.
    void SetEnabled(bool on) noexcept { enabled = on; }
    // Set before the first load: called on the store's thread when kept ink has
    // arrived; the owner then calls TakeLoaded on its own thread.
    std::function<void()> onLoadedElsewhere;
    // The offer changed (none: the bar goes).
    std::function<void(const RestoreChoices&)> onOffer;

    // A new show: nothing is known of its presentation yet.
    void ShowStarting();
    // The reads told what the presentation is: the first time, its kept ink is asked for.
    void OnPresentation(const PresentationFacts& facts);
    // The kept ink asked for has arrived (this thread); place is where the show is now.
    void TakeLoaded(ShowPlace place, uint64_t now);
    // Periodic while the show is followed: saves when due, ends an offer that is too old.
    void Tick(ShowPlace place, uint64_t now);
    // The show is over: its ink is saved.
    void ShowEnded(ShowPlace place, uint64_t now);

    const RestoreChoices& Offer() const noexcept { return offer; }
    // Puts every kept page whose slide is in the show on it, one step per page.
    // The pages changed.
    std::vector<PageKey> Restore();
    // Takes the go-back button away; the position it offered.
    int TakeGoBack();
    // The offer is gone (✕, the first stroke).
    void CloseOffer();
    // The file the presentation's ink is kept in; empty while not known.
    const std::wstring& FileName() const noexcept { return fileName; }

  private:
    struct Mailbox;

    bool InShow(const KeptPage& page) const;
    void Save(ShowPlace place, uint64_t now);
    void SetOffer(const RestoreChoices& choices);

    InkDocument& ink;
    KeptInkStore& store;
    std::shared_ptr<Mailbox> mailbox;
    bool enabled = true;
    PresentationFacts facts;
    std::wstring fileName;
    uint32_t loadToken = 0;
    // What the file held when the show began and is not on the slides: kept
    // on in the file (the slides of other versions, an offer not taken).
    std::optional<KeptInk> kept;
    bool fileExisted = false;
    RestoreChoices offer;
    uint64_t offeredAt = 0;
    InkSaveSchedule schedule;
    uint64_t seenRevision = 0;
    // What the last save held, so that the same is not written twice.
    std::optional<uint64_t> savedRevision;
    ShowPlace savedPlace;
};

}  // namespace tpt
