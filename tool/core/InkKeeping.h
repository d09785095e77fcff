#pragma once
// Keeps a presentation's ink between its shows: asks for the kept file once the
// reads name the presentation, offers to put its pages back on their slides and
// to go back to where the last show ended, and saves the document on the
// store's thread during the show (at most every 20 s while the ink changed, so
// that a crash loses at most that) and at its end. User-interface thread only.
//
// Nothing is written before the load has answered: a file that is there but
// could not be read is never written over in that show, and a show that ends
// before the answer saves once it has come. For each slide the file keeps the
// last show's ink on it; a slide not drawn on keeps what it had.

#include <cstddef>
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

// Where the presentation's kept file stands for the show.
enum class KeptFileState : uint8_t {
    Unknown,           // no presentation named yet (or keeping is off): nothing asked or written
    AwaitingLastShow,  // named, but the last show's save still waits for its own load's answer
    AwaitingLoad,      // asked for; saves wait for the answer
    NoFile,            // there was none: the first save with ink makes it
    Held,              // the file holds the presentation's ink: each save keeps it current
    Unreadable,        // there, but it could not be read: never written over in this show
    EndedWaiting,      // the show ended before the answer: its save waits for it
};

// What changes the kept file's state.
enum class KeptFileEvent : uint8_t {
    ShowStarting,     // a new show: nothing known of its presentation
    Named,            // the reads named the presentation and its deck
    LastShowSaved,    // the last show's waiting save went to the store
    FoundNone,        // the answer: no file (or a damaged one, set aside)
    FoundInk,         // the answer: the file's ink
    FoundUnreadable,  // the answer: the file could not be read
    Written,          // a document was handed to the store for the file
    Ended,            // the show is over
};

// The kept file's next state; lastShowWaiting: an earlier show's save of the
// same file waits for its load (Named then waits behind it). An event that does
// not apply leaves the state as it is.
KeptFileState NextKeptFileState(KeptFileState state, KeptFileEvent event,
                                bool lastShowWaiting = false) noexcept;

// What a save does in a state.
enum class KeptSaveAction : uint8_t {
    Drop,       // nothing tells which presentation the ink is of
    Wait,       // the answer first: the file may hold pages the save must keep
    Write,      // the document goes to the store
    LeaveFile,  // the file could not be read: it stays as it is
};
KeptSaveAction SaveActionIn(KeptFileState state) noexcept;

// The pages the file keeps after a show: each page drawn on in the show as it
// is now (in that order), then each kept page of a slide not drawn on, as it was.
std::vector<KeptPage> KeptPagesAfterShow(std::vector<KeptPage> drawn,
                                         const std::vector<KeptPage>& kept);

class InkKeeping {
  public:
    // How long the offer stays up, the show's pauses not counted, when nothing is done with it.
    static constexpr uint64_t kOfferMs = 30000;

    InkKeeping(InkDocument& ink, KeptInkStore& store) noexcept;
    InkKeeping(const InkKeeping&) = delete;
    InkKeeping& operator=(const InkKeeping&) = delete;

    // Off: nothing is read or saved.
    void SetEnabled(bool on) noexcept { enabled = on; }
    // Set before the first load: called on the store's thread when the load has
    // answered; the owner then calls TakeLoaded on its own thread.
    std::function<void()> onLoadedElsewhere;
    // The offer changed (none: the bar goes).
    std::function<void(const RestoreChoices&)> onOffer;
    // At most once per show: the presenter's ink is not kept (a kept file that
    // could not be read and is left as it is, a save that failed).
    std::function<void(const std::wstring& text)> onFailureNotice;

    // A new show: nothing is known of its presentation yet.
    void ShowStarting();
    // The reads told what the presentation is: the first time, its kept ink is asked for.
    void OnPresentation(const PresentationFacts& facts);
    // The load has answered (this thread); place is where the show is now.
    void TakeLoaded(ShowPlace place, uint64_t now);
    // Periodic while the show is followed: saves when due, ends an offer that is too old.
    void Tick(ShowPlace place, uint64_t now);
    // The show's window is away for a pause: its ink is saved; the offer waits,
    // its time stopped, for the show to come back.
    void ShowPaused(ShowPlace place, uint64_t now);
    // The paused show is back: the same offer, with the time it had left.
    void ShowResumed(uint64_t now);
    // The show is over: the offer goes and the ink is saved (once the load has
    // answered, when it has not yet).
    void ShowEnded(ShowPlace place, uint64_t now);
    // Before the exit: a show that ended before its load answered waits up to
    // timeoutMs for the answer and hands its save to the store.
    void FinishWaitingSave(uint32_t timeoutMs, uint64_t now);
    // The store said a save failed (this thread).
    void OnSaveFailed();

    const RestoreChoices& Offer() const noexcept { return offer; }
    KeptFileState FileState() const noexcept { return fileState; }
    // Puts every kept page whose slide is in the show on it, one step per page.
    // The pages changed.
    std::vector<PageKey> Restore();
    // Takes the go-back button away; the position it offered.
    int TakeGoBack();
    // The offer is gone (✕).
    void CloseOffer();
    // The file the presentation's ink is kept in; empty while not known.
    const std::wstring& FileName() const noexcept { return fileName; }

  private:
    struct Mailbox;
    struct Answer;
    // A show that ended before its load answered: what it saves once the answer has come.
    struct WaitingSave {
        uint32_t token = 0;  // of the load it waits for
        std::wstring fileName;
        KeptInk ink;  // the show's pages; the file's pages not drawn on join them
        bool carriesThisShow = true;
    };

    void Move(KeptFileEvent event);
    void AskForLoad();
    std::optional<Answer> TakeAnswer();
    void Take(Answer answer, ShowPlace place, uint64_t now);
    void CompleteWaitingSave(WaitingSave save, KeptInkLoaded found);
    bool SaveWaitsFor(const std::wstring& name) const;
    void NoteChanges();
    // The show stops (a pause, its end): what changed is saved, and where it stopped.
    void SaveAtStop(ShowPlace place, uint64_t now);
    // Where the last show ended, as a position of this one; 0 when none to go back to.
    int GoBackPosition(const KeptInk& found, ShowPlace place) const;
    bool InShow(const KeptPage& page) const;
    // The document the file is to hold now: the show's pages over the kept ones.
    KeptInk Compose(ShowPlace place);
    void Save(ShowPlace place, uint64_t now);
    void SayUnreadable(const std::wstring& name, DWORD error);
    void Notice(const std::wstring& text);
    void SetOffer(const RestoreChoices& choices);

    InkDocument& ink;
    KeptInkStore& store;
    std::shared_ptr<Mailbox> mailbox;
    bool enabled = true;
    PresentationFacts facts;
    std::wstring fileName;
    uint32_t loadToken = 0;
    KeptFileState fileState = KeptFileState::Unknown;
    std::vector<WaitingSave> waitingSaves;
    // What the file held when the show began and is not on the slides: kept
    // on in the file (the slides of other versions, pages not drawn on).
    std::vector<KeptPage> kept;
    RestoreChoices offer;
    uint64_t offerEnds = 0;
    // While the show is paused: since when.
    std::optional<uint64_t> pausedAt;
    InkSaveSchedule schedule;
    uint64_t seenRevision = 0;
    // What the last save held, so that the same is not written twice.
    std::optional<uint64_t> savedRevision;
    ShowPlace savedPlace;
    bool noticed = false;      // this show's failure notice was given
    bool leftOutSaid = false;  // this show's strokes left out were said
};

}  // namespace tpt
