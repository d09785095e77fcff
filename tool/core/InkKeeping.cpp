#include "tool/core/InkKeeping.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "tool/core/KeptInkConversion.h"
#include "tool/inkstore/KeptInkFiles.h"

namespace tpt {

// The kept ink handed over from the store's thread. A store thread left
// behind at exit keeps it alive.
struct InkKeeping::Mailbox {
    std::mutex mutex;
    std::optional<KeptInk> ink;
    bool arrived = false;
    uint32_t token = 0;
};

InkKeeping::InkKeeping(InkDocument& document, KeptInkStore& keptStore) noexcept
    : ink(document), store(keptStore), mailbox(std::make_shared<Mailbox>()) {}

void InkKeeping::ShowStarting() {
    facts = PresentationFacts{};
    fileName.clear();
    kept.reset();
    fileExisted = false;
    schedule.Reset();
    seenRevision = ink.Revision();
    savedRevision.reset();
    ++loadToken;
    SetOffer({});
}

void InkKeeping::OnPresentation(const PresentationFacts& newFacts) {
    facts = newFacts;
    if (!enabled || !fileName.empty() || (facts.name.empty() && facts.fullName.empty()))
        return;
    // The slides' IDs come with the first read of a show; without them no page
    // can be told to be on its slide.
    if (!facts.deckRead)
        return;
    fileName = KeptInkFileName(facts.fullName, facts.name, facts.count);
    const uint32_t token = loadToken;
    store.Load(fileName,
               [box = mailbox, wake = onLoadedElsewhere, token](std::optional<KeptInk> found) {
                   {
                       std::lock_guard lock(box->mutex);
                       box->ink = std::move(found);
                       box->arrived = true;
                       box->token = token;
                   }
                   if (wake)
                       wake();
               });
}

bool InkKeeping::InShow(const KeptPage& page) const {
    if (page.binding == SlideBinding::Board)
        return page.key >= 1;  // the board goes with every show of the presentation
    if (page.binding == SlideBinding::SlideId)
        return std::find(facts.slideIds.begin(), facts.slideIds.end(), page.key) !=
               facts.slideIds.end();
    return page.key >= 1 && (facts.count <= 0 || page.key <= facts.count);
}

void InkKeeping::TakeLoaded(ShowPlace place, uint64_t now) {
    std::optional<KeptInk> found;
    {
        std::lock_guard lock(mailbox->mutex);
        if (!mailbox->arrived || mailbox->token != loadToken)
            return;  // nothing, or the kept ink of an earlier show
        found = std::move(mailbox->ink);
        mailbox->arrived = false;
    }
    if (!found)
        return;
    fileExisted = true;
    kept = std::move(found);
    RestoreChoices choices;
    for (const KeptPage& page : kept->pages) {
        if (!page.strokes.empty() && InShow(page))
            ++choices.pages;
    }
    // Back to where the last show ended, when this one starts at the beginning.
    if (place.position == 1 && kept->lastPosition > 1) {
        // Where that slide is in this show, never its place in the deck in a custom show.
        const int position =
            facts.slides.GoBackPosition(kept->lastPosition, kept->lastSlideId, facts.count);
        if (position > 1)
            choices.position = position;
    }
    offeredAt = now;
    SetOffer(choices);
}

std::vector<PageKey> InkKeeping::Restore() {
    std::vector<PageKey> restored;
    if (!kept || offer.pages == 0)
        return restored;
    std::vector<KeptPage> left;
    for (KeptPage& page : kept->pages) {
        if (page.strokes.empty() || !InShow(page)) {
            left.push_back(std::move(page));
            continue;
        }
        const PageKey key = KeyOf(page);
        if (ink.AddStrokes(key, StrokesOf(page)))
            restored.push_back(key);
    }
    kept->pages = std::move(left);
    RestoreChoices choices = offer;
    choices.pages = 0;
    SetOffer(choices);
    return restored;
}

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
    const RestoreChoices next = choices.Any() ? choices : RestoreChoices{};
    if (next == offer)
        return;
    offer = next;
    if (onOffer)
        onOffer(offer);
}

void InkKeeping::Tick(ShowPlace place, uint64_t now) {
    if (offer.Any() && now - offeredAt >= kOfferMs)
        CloseOffer();
    if (ink.Revision() != seenRevision) {
        seenRevision = ink.Revision();
        schedule.InkChanged();
    }
    if (schedule.Due(now))
        Save(place, now);
}

void InkKeeping::ShowEnded(ShowPlace place, uint64_t now) {
    CloseOffer();
    if (ink.Revision() != seenRevision) {
        seenRevision = ink.Revision();
        schedule.InkChanged();
    }
    // Also the place the show ended at, when there is ink to go back to.
    const bool keptSomething = !ink.InkedPages().empty() || (kept && !kept->pages.empty());
    if (schedule.Pending() || keptSomething || fileExisted)
        Save(place, now);
}

void InkKeeping::Save(ShowPlace place, uint64_t now) {
    schedule.Saved(now);
    if (!enabled || fileName.empty())
        return;  // nothing tells which presentation the ink is of
    if (savedRevision == ink.Revision() && savedPlace.position == place.position &&
        savedPlace.slideId == place.slideId) {
        return;  // the file holds this already
    }
    savedRevision = ink.Revision();
    savedPlace = place;
    KeptInk out;
    out.fullName = facts.fullName;
    out.title = facts.name;
    out.slideCount = facts.count;
    out.aspect = facts.aspect;
    out.lastPosition = place.position;
    out.lastSlideId = place.slideId;
    out.savedAt = FileTimeNow();
    // A kept page not put back stays in the file, under what was drawn on its
    // slide since: nothing kept is lost by declining the offer.
    std::vector<KeptPage> left = kept ? kept->pages : std::vector<KeptPage>{};
    for (PageKey key : ink.InkedPages()) {
        if (!IsKeptPage(key))
            continue;
        KeptPage page = ToKeptPage(key, *ink.Strokes(key));
        auto earlier = std::find_if(left.begin(), left.end(),
                                    [&](const KeptPage& k) { return KeyOf(k) == key; });
        if (earlier != left.end()) {
            page.strokes.insert(page.strokes.begin(), earlier->strokes.begin(),
                                earlier->strokes.end());
            left.erase(earlier);
        }
        out.pages.push_back(std::move(page));
    }
    for (KeptPage& page : left)
        out.pages.push_back(std::move(page));
    if (out.pages.empty() && !fileExisted)
        return;
    fileExisted = true;
    store.Save(fileName, std::move(out));
}

}  // namespace tpt
