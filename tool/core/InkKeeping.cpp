/*
 * Keeps a presentation's ink from one show to the next: it reads the presentation's file, offers
 * the earlier pages for restoring, and writes the file again with the new ink merged in. A show
 * runs from ShowStarting through OnPresentation, which names the file and asks for it, to
 * TakeLoaded, Tick and ShowEnded. fileState records what is known of the file and decides whether
 * a save writes, waits or is dropped, so that ink not yet read is never written over. Answers
 * arrive from the store's thread in a mailbox and carry a token that ties each to its show. A show
 * that ends before its answer leaves a waiting save, which is completed when the answer comes.
 */
#include "tool/core/InkKeeping.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "common/Log.h"
#include "tool/core/KeptInkConversion.h"
#include "tool/inkstore/KeptInkFiles.h"

namespace tpt {

namespace {

// The key alone is not enough: slide ID 5, position 5 and board page 5 are three different pages.
bool SameSlide(const KeptPage& a, const KeptPage& b) noexcept {
    return a.binding == b.binding && a.key == b.key;
}

// What a presenter is told of a file error, after the sentence it ends.
std::wstring ReasonOf(DWORD error) {
    // An error not listed adds no reason; the notices give its number in any case.
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return L"：磁盘已满";
        case ERROR_FILENAME_EXCED_RANGE:
            return L"：保存的路径太长";
        case ERROR_ACCESS_DENIED:
            return L"：没有访问权限";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return L"：文件正被其他程序占用";
        case ERROR_INVALID_DATA:
            return L"：批注太多，超出了文件的大小上限";
        default:
            return L"";
    }
}

}  // namespace

// Changes nothing but its result, and an event that does not fit the state leaves it as it is. The
// usual way is Unknown, Named to AwaitingLoad, FoundInk to Held. With a save of the last show
// still waiting for the same file it goes from Unknown to AwaitingLastShow, and LastShowSaved then
// leads to AwaitingLoad.
KeptFileState NextKeptFileState(KeptFileState state, KeptFileEvent event,
                                bool lastShowWaiting) noexcept {
    using S = KeptFileState;
    // AwaitingLastShow is not among these, because its load has not been asked for yet.
    const bool awaiting = state == S::AwaitingLoad || state == S::EndedWaiting;
    switch (event) {
        case KeptFileEvent::ShowStarting:
            return S::Unknown;
        case KeptFileEvent::Named:
            if (state != S::Unknown)
                return state;
            return lastShowWaiting ? S::AwaitingLastShow : S::AwaitingLoad;
        case KeptFileEvent::LastShowSaved:
            return state == S::AwaitingLastShow ? S::AwaitingLoad : state;
        case KeptFileEvent::FoundNone:
            return awaiting ? S::NoFile : state;
        case KeptFileEvent::FoundInk:
            return awaiting ? S::Held : state;
        case KeptFileEvent::FoundUnreadable:
            return awaiting ? S::Unreadable : state;
        case KeptFileEvent::Written:
            // Unreadable stays Unreadable here, so a write can never turn such a file into one
            // that may be overwritten.
            return state == S::NoFile ? S::Held : state;
        case KeptFileEvent::Ended:
            return state == S::AwaitingLoad || state == S::AwaitingLastShow ? S::EndedWaiting
                                                                            : state;
    }
    return state;
}

// Writing is allowed only once the file's content is known, whether none or read; before that a
// save could lose pages nobody has seen.
KeptSaveAction SaveActionIn(KeptFileState state) noexcept {
    switch (state) {
        case KeptFileState::Unknown:
            return KeptSaveAction::Drop;
        case KeptFileState::AwaitingLastShow:
        case KeptFileState::AwaitingLoad:
        case KeptFileState::EndedWaiting:
            return KeptSaveAction::Wait;
        case KeptFileState::NoFile:
        case KeptFileState::Held:
            return KeptSaveAction::Write;
        case KeptFileState::Unreadable:
            return KeptSaveAction::LeaveFile;
    }
    return KeptSaveAction::Drop;
}

// Drawn pages win over kept ones of the same slide. Drawn A and B with kept B and C give the new
// A, the new B and the old C.
std::vector<KeptPage> KeptPagesAfterShow(std::vector<KeptPage> drawn,
                                         const std::vector<KeptPage>& kept) {
    const size_t drawnCount = drawn.size();
    for (const KeptPage& page : kept) {
        // Kept pages are compared with the drawn ones only, not with those already appended. The
        // end is worked out anew each time because push_back may move the vector's storage.
        const auto end = drawn.begin() + static_cast<std::ptrdiff_t>(drawnCount);
        if (std::none_of(drawn.begin(), end, [&](const KeptPage& d) { return SameSlide(d, page); }))
            drawn.push_back(page);
    }
    return drawn;
}

struct InkKeeping::Answer {
    // The loadToken of the show that asked; it matches the answer to the current show or to a
    // waiting save.
    uint32_t token = 0;
    KeptInkLoaded found;
};

// The load's answers handed over from the store's thread. A store thread left
// behind at exit keeps it alive.
struct InkKeeping::Mailbox {
    // Guards answers, which the store's thread fills and the App's thread empties.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Answer> answers;
};

InkKeeping::InkKeeping(InkDocument& document, KeptInkStore& keptStore) noexcept
    : ink(document), store(keptStore), mailbox(std::make_shared<Mailbox>()) {}

// Only Named looks at whether a save is waiting, so fileName has to be set before that event is
// passed in.
void InkKeeping::Move(KeptFileEvent event) {
    fileState = NextKeptFileState(fileState, event, SaveWaitsFor(fileName));
}

bool InkKeeping::SaveWaitsFor(const std::wstring& name) const {
    return !name.empty() && std::any_of(waitingSaves.begin(), waitingSaves.end(),
                                        [&](const WaitingSave& w) { return w.fileName == name; });
}

void InkKeeping::ShowStarting() {
    facts = PresentationFacts{};
    fileName.clear();
    kept.clear();
    // A save still waiting for its answer belongs to the show before.
    for (WaitingSave& w : waitingSaves)
        w.carriesThisShow = false;
    Move(KeptFileEvent::ShowStarting);
    schedule.Reset();
    // Ink already in the document counts as seen, so it does not by itself make a save due.
    seenRevision = ink.Revision();
    // With no saved revision, the first save of the show cannot be taken for a repeat.
    savedRevision.reset();
    pausedAt.reset();
    noticed = false;
    leftOutSaid = false;
    // An answer still on its way for the show before no longer matches and is ignored, unless a
    // waiting save holds its token.
    ++loadToken;
    SetOffer({});
}

// May be called many times in a show. The facts are replaced each time, but the file is named
// once, so a later change of name does not move the ink to another file.
void InkKeeping::OnPresentation(const PresentationFacts& newFacts) {
    facts = newFacts;
    if (!enabled || !fileName.empty() || (facts.name.empty() && facts.fullName.empty()))
        return;
    // The slides' IDs come with the first read of a show; without them no page
    // can be told to be on its slide.
    if (!facts.deckRead)
        return;
    fileName = KeptInkFileName(facts.fullName, facts.name, facts.count);
    Move(KeptFileEvent::Named);
    // Behind the last show's save of this file, the load would read the file without it.
    if (fileState == KeptFileState::AwaitingLoad)
        AskForLoad();
}

// The callback runs on the store's thread and may outlive this object, so it holds copies of the
// mailbox pointer, the wake function and the token, and no pointer to this object. The lock is
// released before the waiter and the App are woken.
void InkKeeping::AskForLoad() {
    const uint32_t token = loadToken;
    store.Load(fileName, [box = mailbox, wake = onLoadedElsewhere, token](KeptInkLoaded found) {
        {
            std::lock_guard lock(box->mutex);
            box->answers.push_back(Answer{token, std::move(found)});
        }
        box->arrived.notify_all();
        if (wake)
            wake();
    });
}

std::optional<InkKeeping::Answer> InkKeeping::TakeAnswer() {
    std::lock_guard lock(mailbox->mutex);
    if (mailbox->answers.empty())
        return std::nullopt;
    Answer answer = std::move(mailbox->answers.front());
    mailbox->answers.pop_front();
    return answer;
}

// A slide ID has to be in this show, and a position has to lie between 1 and the slide count. With
// 20 slides, position 21 is out; with a count of 0 or less the number is unknown and any position
// from 1 passes.
bool InkKeeping::InShow(const KeptPage& page) const {
    if (page.binding == SlideBinding::Board)
        return page.key >= 1;  // the board goes with every show of the presentation
    if (page.binding == SlideBinding::SlideId)
        return std::find(facts.slideIds.begin(), facts.slideIds.end(), page.key) !=
               facts.slideIds.end();
    return page.key >= 1 && (facts.count <= 0 || page.key <= facts.count);
}

// Empties the mailbox, since one message may stand for several answers or find none left.
void InkKeeping::TakeLoaded(ShowPlace place, uint64_t now) {
    while (std::optional<Answer> answer = TakeAnswer())
        Take(std::move(*answer), place, now);
}

void InkKeeping::Take(Answer answer, ShowPlace place, uint64_t now) {
    auto waiting = std::find_if(waitingSaves.begin(), waitingSaves.end(),
                                [&](const WaitingSave& w) { return w.token == answer.token; });
    if (waiting != waitingSaves.end()) {
        WaitingSave save = std::move(*waiting);
        // Removed before it is completed, so that SaveWaitsFor below no longer counts it.
        waitingSaves.erase(waiting);
        CompleteWaitingSave(std::move(save), std::move(answer.found));
        // This show was held back by that save. Now that the save is done, its load can be asked
        // for and will find the last show's ink included.
        if (fileState == KeptFileState::AwaitingLastShow && !SaveWaitsFor(fileName)) {
            Move(KeptFileEvent::LastShowSaved);
            AskForLoad();
        }
        return;
    }
    if (answer.token != loadToken || fileState != KeptFileState::AwaitingLoad)
        return;  // the kept ink of an earlier show
    KeptInkLoaded& found = answer.found;
    // Nothing is offered and the state forbids writing, so the file stays untouched for the rest
    // of this show.
    if (found.outcome == KeptInkLoad::Unreadable) {
        Move(KeptFileEvent::FoundUnreadable);
        SayUnreadable(fileName, found.error);
        return;
    }
    if (!found.ink) {
        Move(KeptFileEvent::FoundNone);
    } else {
        Move(KeptFileEvent::FoundInk);
        kept = std::move(found.ink->pages);
        RestoreChoices choices;
        for (const KeptPage& page : kept) {
            // Empty pages and pages of slides outside this show stay in kept but are not counted
            // in the offer.
            if (!page.strokes.empty() && InShow(page))
                ++choices.pages;
        }
        choices.position = GoBackPosition(*found.ink, place);
        // An offer that comes during a pause has its whole time once the show is back.
        offerEnds = (pausedAt ? *pausedAt : now) + kOfferMs;
        SetOffer(choices);
    }
    // Ink drawn while the answer was awaited is saved now, with the file's pages.
    NoteChanges();
    // Saves at once rather than when the schedule next falls due, as the save was only held up by
    // the missing answer.
    if (schedule.Pending())
        Save(place, now);
}

// 0 means there is nothing to go back to. A last show that ended on 7 is offered when this one
// stands on 1, at wherever that slide is now; a show already standing on 3 gets no such offer.
int InkKeeping::GoBackPosition(const KeptInk& found, ShowPlace place) const {
    // Back to where the last show ended, when this one starts at the beginning.
    if (place.position != 1 || found.lastPosition <= 1)
        return 0;
    // Where that slide is in this show, never its place in the deck in a custom show.
    const int position =
        facts.slides.GoBackPosition(found.lastPosition, found.lastSlideId, facts.count);
    return position > 1 ? position : 0;
}

void InkKeeping::CompleteWaitingSave(WaitingSave save, KeptInkLoaded found) {
    const bool unreadable = found.outcome == KeptInkLoad::Unreadable;
    std::vector<KeptPage> onFile =
        found.ink ? std::move(found.ink->pages) : std::vector<KeptPage>{};
    // Copied here because save.ink may be moved into the store below.
    const ShowPlace place{save.ink.lastPosition, save.ink.lastSlideId};
    bool written = false;
    if (unreadable) {
        SayUnreadable(save.fileName, found.error);
    } else {
        save.ink.pages = KeptPagesAfterShow(std::move(save.ink.pages), onFile);
        // With no pages and no file there is nothing to keep, so no file is made.
        if (!save.ink.pages.empty() || found.ink) {
            store.Save(save.fileName, std::move(save.ink));
            written = true;
        }
    }
    if (!save.carriesThisShow)
        return;
    // The rest is for the show whose ink this is and has not been replaced by a new one;
    // ShowStarting clears the mark otherwise.
    Move(unreadable  ? KeptFileEvent::FoundUnreadable
         : found.ink ? KeptFileEvent::FoundInk
                     : KeptFileEvent::FoundNone);
    // Later saves of the same show merge with the file's pages as they were read.
    kept = std::move(onFile);
    if (written) {
        Move(KeptFileEvent::Written);
        // Marks this ink and place as on file, so that a further stop without changes does not
        // write them again.
        savedRevision = ink.Revision();
        savedPlace = place;
    }
}

void InkKeeping::FinishWaitingSave(uint32_t timeoutMs, uint64_t now) {
    if (waitingSaves.empty())
        return;
    {
        // The wait ends when every waiting save has its answer or the time is up; saves still
        // without one are not written here. The block closes before TakeLoaded, which locks the
        // same mutex again and would otherwise deadlock.
        std::unique_lock lock(mailbox->mutex);
        mailbox->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return std::all_of(waitingSaves.begin(), waitingSaves.end(), [&](const WaitingSave& w) {
                return std::any_of(mailbox->answers.begin(), mailbox->answers.end(),
                                   [&](const Answer& a) { return a.token == w.token; });
            });
        });
    }
    TakeLoaded(savedPlace, now);
}

// Pages put into the ink document leave kept, since Compose finds them in the document from then
// on. The rest stay, so the next save carries them along: with kept slides 256, 257 and 300 in a
// show without 300, the first two are restored and 300 remains.
std::vector<PageKey> InkKeeping::Restore() {
    std::vector<PageKey> restored;
    if (kept.empty() || offer.pages == 0)
        return restored;
    std::vector<KeptPage> left;
    for (KeptPage& page : kept) {
        if (page.strokes.empty() || !InShow(page)) {
            left.push_back(std::move(page));
            continue;
        }
        const PageKey key = KeyOf(page);
        if (ink.AddStrokes(key, StrokesOf(page)))
            restored.push_back(key);
    }
    kept = std::move(left);
    RestoreChoices choices = offer;
    // Only the page part of the offer is used up; a position to go back to stays on offer.
    choices.pages = 0;
    SetOffer(choices);
    return restored;
}

// Returns 0 when no position is on offer.
int InkKeeping::TakeGoBack() {
    const int position = offer.position;
    RestoreChoices choices = offer;
    choices.position = 0;
    SetOffer(choices);
    return position;
}

void InkKeeping::CloseOffer() {
    SetOffer({});
}

void InkKeeping::SetOffer(const RestoreChoices& choices) {
    // An offer with nothing in it becomes the default one, so withdrawing twice is no change.
    // onOffer is called only on a change, also with the empty offer that takes the bar away.
    const RestoreChoices next = choices.Any() ? choices : RestoreChoices{};
    if (next == offer)
        return;
    offer = next;
    if (onOffer)
        onOffer(offer);
}

void InkKeeping::NoteChanges() {
    if (ink.Revision() != seenRevision) {
        seenRevision = ink.Revision();
        schedule.InkChanged();
    }
}

void InkKeeping::Tick(ShowPlace place, uint64_t now) {
    // Drawing leaves the offer up: a stroke made before the bar was seen can still
    // have the kept ink put under it.
    if (offer.Any() && !pausedAt && now >= offerEnds)
        CloseOffer();
    NoteChanges();
    if (schedule.Due(now))
        Save(place, now);
}

// A second pause without a resume keeps the first time, so the whole gap is given back later.
void InkKeeping::ShowPaused(ShowPlace place, uint64_t now) {
    if (!pausedAt)
        pausedAt = now;
    SaveAtStop(place, now);
}

void InkKeeping::ShowResumed(uint64_t now) {
    if (!pausedAt)
        return;
    // Moves the end by the length of the pause. An offer ending at 60000, paused at 50000 and
    // resumed at 80000, ends at 90000 and still has its 10000 ms. An offer that came during the
    // pause was counted from its start and now gets its full time.
    if (now > *pausedAt)
        offerEnds += now - *pausedAt;
    pausedAt.reset();
}

// What happens depends on the file: behind the last show's save this ink joins that save, while
// the load is under way it becomes a waiting save, and otherwise it is saved at once.
void InkKeeping::ShowEnded(ShowPlace place, uint64_t now) {
    pausedAt.reset();
    CloseOffer();
    NoteChanges();
    if (fileState == KeptFileState::AwaitingLastShow) {
        // This show's ink goes with the last show's save of the file, over its pages.
        auto older = std::find_if(waitingSaves.begin(), waitingSaves.end(),
                                  [&](const WaitingSave& w) { return w.fileName == fileName; });
        if (older != waitingSaves.end()) {
            KeptInk mine = Compose(place);
            mine.pages = KeptPagesAfterShow(std::move(mine.pages), older->ink.pages);
            // The older save keeps its token, so the one answer still expected completes both
            // shows in a single write.
            older->ink = std::move(mine);
            older->carriesThisShow = true;
            schedule.Saved(now);
            Move(KeptFileEvent::Ended);
            return;
        }
        // No save is left to wait for, so the load is asked for now and the next step takes over
        // with its token.
        Move(KeptFileEvent::LastShowSaved);
        AskForLoad();
    }
    if (fileState == KeptFileState::AwaitingLoad) {
        // Composed now rather than when the answer comes, because a new show clears the facts and
        // the kept pages.
        waitingSaves.push_back(WaitingSave{loadToken, fileName, Compose(place), true});
        schedule.Saved(now);
        // From EndedWaiting the answer goes to the waiting save and makes no restore offer.
        Move(KeptFileEvent::Ended);
        return;
    }
    SaveAtStop(place, now);
}

// Does not wait for the schedule to fall due; Save itself leaves out a write that would change
// nothing.
void InkKeeping::SaveAtStop(ShowPlace place, uint64_t now) {
    NoteChanges();
    // Also the place the show stopped at, when the file holds ink to go back to.
    if (schedule.Pending() || fileState == KeptFileState::Held || !ink.InkedPages().empty())
        Save(place, now);
}

// Builds the whole content of the file from the document's ink, the kept pages and the place, so a
// save replaces the file's content rather than adding to it.
KeptInk InkKeeping::Compose(ShowPlace place) {
    KeptInk out;
    out.fullName = facts.fullName;
    out.title = facts.name;
    out.slideCount = facts.count;
    out.aspect = facts.aspect;
    out.lastPosition = place.position;
    out.lastSlideId = place.slideId;
    out.savedAt = FileTimeNow();
    std::vector<KeptPage> drawn;
    size_t leftOut = 0;
    for (PageKey key : ink.InkedPages()) {
        if (!IsKeptPage(key))
            continue;
        size_t unsound = 0;
        KeptPage page = ToKeptPage(key, *ink.Strokes(key), &unsound);
        leftOut += unsound;
        // A page whose every stroke was left out was not drawn on, as far as the file goes.
        if (!page.strokes.empty())
            drawn.push_back(std::move(page));
    }
    // Logged once in a show, though such strokes are left out of each save.
    if (leftOut > 0 && !leftOutSaid) {
        leftOutSaid = true;
        Log::Write(L"kept ink: " + std::to_wstring(leftOut) + L" strokes left out of " + fileName +
                   L": a value that is not a finite number, or far beyond the slide");
    }
    // The last show's ink on each slide; a slide not drawn on keeps what it had.
    out.pages = KeptPagesAfterShow(std::move(drawn), kept);
    return out;
}

void InkKeeping::Save(ShowPlace place, uint64_t now) {
    switch (SaveActionIn(fileState)) {
        case KeptSaveAction::Wait:
            return;  // the schedule stays due: the answer's Take saves
        case KeptSaveAction::Drop:
        case KeptSaveAction::LeaveFile:
            // Counts as done although nothing is written; otherwise the schedule would stay due
            // and every tick would try again.
            schedule.Saved(now);
            return;
        case KeptSaveAction::Write:
            break;
    }
    schedule.Saved(now);
    // Both have to match: a move to another slide without new ink still changes the place to go
    // back to.
    if (savedRevision == ink.Revision() && savedPlace.position == place.position &&
        savedPlace.slideId == place.slideId) {
        return;  // the file holds this already
    }
    KeptInk out = Compose(place);
    // A show without ink does not create a file.
    if (out.pages.empty() && fileState == KeptFileState::NoFile)
        return;
    savedRevision = ink.Revision();
    savedPlace = place;
    // Turns NoFile into Held, so that later stops also record the place.
    Move(KeptFileEvent::Written);
    store.Save(fileName, std::move(out));
}

void InkKeeping::SayUnreadable(const std::wstring& name, DWORD error) {
    Log::Write(L"kept ink: " + name + L" could not be read (" + DescribeFileError(error) +
               L"); it is left as it is and this show's ink is not written over it");
    Notice(L"上次保存的批注文件读不出来" + ReasonOf(error) + L"（错误码 " + std::to_wstring(error) +
           L"）。为免覆盖其中的批注，本次放映的批注不会存入该文件。");
}

void InkKeeping::OnSaveFailed() {
    const KeptInkFailure failure = store.TakeFailure();
    // A message that finds no failure left in the store says nothing.
    if (!failure.error)
        return;
    Notice(L"批注没能保存" + ReasonOf(failure.error) + L"（错误码 " +
           std::to_wstring(failure.error) + L"），下次放映这个演示文稿时可能无法恢复。");
}

// One notice in a show at most, of either kind; ShowStarting allows the next.
void InkKeeping::Notice(const std::wstring& text) {
    if (noticed || !onFailureNotice)
        return;
    noticed = true;
    onFailureNotice(text);
}

}  // namespace tpt
