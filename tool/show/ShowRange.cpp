#include "tool/show/ShowRange.h"

#include <algorithm>

namespace tpt {

namespace {

// More named shows than a read looks through.
constexpr int kMostNamedShows = 200;
// More slides than a read asks whether they are hidden.
constexpr int kMostSlidesAsked = 2000;

// A position beyond the list counts as shown, so an empty list hides nothing, and neither do
// slides past the last one asked about.
bool HiddenAt(const ShowRangeFacts& facts, int position) noexcept {
    return position >= 1 && position <= static_cast<int>(facts.hidden.size()) &&
           facts.hidden[static_cast<size_t>(position - 1)];
}

// Both ends are included; first greater than last gives 0, as with 1 to 0 for an empty deck.
int ShownBetween(const ShowRangeFacts& facts, int first, int last) noexcept {
    int shown = 0;
    for (int position = first; position <= last; ++position)
        shown += HiddenAt(facts, position) ? 0 : 1;
    return shown;
}

}  // namespace

int ShowSlideCount(const ShowRangeFacts& facts) noexcept {
    const int deck = std::max(0, facts.deckCount);
    switch (facts.type) {
        case ShowRangeType::Named:
            // A missing or zero count leaves the switch and ends at the whole-deck count below.
            if (facts.namedCount && *facts.namedCount > 0)
                return *facts.namedCount;
            break;
        case ShowRangeType::Range: {
            // The range is cut to the deck: 3 to 12 in a deck of 10 becomes 3 to 10, and with
            // slide 5 hidden that gives 7. A start or end of 0, or a reversed range, takes the
            // whole-deck count instead.
            const int first = std::max(1, facts.start);
            const int last = std::min(deck, facts.end);
            if (facts.start > 0 && facts.end > 0 && first <= last) {
                const int shown = ShownBetween(facts, first, last);
                return shown > 0 ? shown : deck;
            }
            break;
        }
        case ShowRangeType::All:
        case ShowRangeType::Unknown:
            break;
    }
    // A show of every slide skips the hidden ones; one hiding them all shows nothing to count.
    const int shown = ShownBetween(facts, 1, deck);
    return shown > 0 ? shown : deck;
}

bool ShowIsWholeDeck(const ShowRangeFacts& facts) noexcept {
    if (facts.deckCount <= 0 || ShownBetween(facts, 1, facts.deckCount) != facts.deckCount)
        return false;
    switch (facts.type) {
        case ShowRangeType::Named:
            return false;
        case ShowRangeType::Range:
            return facts.start == 1 && facts.end >= facts.deckCount;
        case ShowRangeType::All:
        case ShowRangeType::Unknown:
            break;
    }
    return true;
}

ShowRangeFacts ReadShowSettings(AutomationReader& presentation, int deckCount) {
    ShowRangeFacts facts;
    facts.deckCount = deckCount;
    std::unique_ptr<AutomationReader> settings = presentation.Object(L"SlideShowSettings");
    if (!settings)
        return facts;
    const int type = settings->Int(L"RangeType").value_or(0);
    if (type >= 1 && type <= 3)
        facts.type = static_cast<ShowRangeType>(type);
    if (facts.type == ShowRangeType::Range) {
        facts.start = settings->Int(L"StartingSlide").value_or(0);
        facts.end = settings->Int(L"EndingSlide").value_or(0);
    } else if (facts.type == ShowRangeType::Named) {
        const std::wstring name = settings->Text(L"SlideShowName");
        std::unique_ptr<AutomationReader> shows = settings->Object(L"NamedSlideShows");
        const int count = shows ? shows->Int(L"Count").value_or(0) : 0;
        for (int i = 1; i <= count && i <= kMostNamedShows && !name.empty(); ++i) {
            std::unique_ptr<AutomationReader> show = shows->Item(i);
            if (show && show->Text(L"Name") == name) {
                facts.namedCount = show->Int(L"Count");
                break;
            }
        }
    }
    return facts;
}

bool ReadHiddenSlides(AutomationReader& slides, int first, int last, std::vector<bool>& hidden,
                      const std::function<bool()>& goOn) {
    for (int i = first; i <= last; ++i) {
        if (i > first && goOn && !goOn())
            break;
        std::unique_ptr<AutomationReader> slide = slides.Item(i);
        std::unique_ptr<AutomationReader> transition =
            slide ? slide->Object(L"SlideShowTransition") : nullptr;
        if (!transition)
            return false;
        // msoTrue is -1.
        hidden.push_back(transition->Int(L"Hidden").value_or(0) != 0);
    }
    return true;
}

ShowRangeFacts ReadShowRange(AutomationReader& presentation, AutomationReader* slides,
                             int deckCount) {
    ShowRangeFacts facts = ReadShowSettings(presentation, deckCount);
    // A named show lists its own slides: whether they are hidden does not matter.
    if (slides && facts.type != ShowRangeType::Named &&
        !ReadHiddenSlides(*slides, 1, std::min(deckCount, kMostSlidesAsked), facts.hidden)) {
        facts.hidden.clear();  // not known for every slide: none counts as hidden
    }
    return facts;
}

}  // namespace tpt
