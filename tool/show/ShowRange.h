#pragma once
// How many slides the show itself has: a custom show (a named slide show),
// a range of the deck, or the whole deck, less the hidden slides. The page
// bars count these, not the deck's slides.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tpt {

// PowerPoint's PpSlideShowRangeType.
enum class ShowRangeType { Unknown = 0, All = 1, Range = 2, Named = 3 };

// What was read of the presentation's slide-show settings.
struct ShowRangeFacts {
    int deckCount = 0;  // Slides.Count
    ShowRangeType type = ShowRangeType::Unknown;
    int start = 0;  // StartingSlide, EndingSlide (a range)
    int end = 0;
    std::optional<int> namedCount;  // the named show's slide count
    std::vector<bool> hidden;       // per deck slide; empty when not known
};

// The slides the show runs through; the deck's count where nothing better is known.
int ShowSlideCount(const ShowRangeFacts& facts) noexcept;
// The show runs through every slide of the deck in order, none hidden: its
// position i is the deck's i-th slide. False where that is not known.
bool ShowIsWholeDeck(const ShowRangeFacts& facts) noexcept;

// The reads this needs of one automation object, so that they stay apart
// from how the objects are reached.
class AutomationReader {
  public:
    virtual ~AutomationReader() = default;
    virtual std::optional<int> Int(const wchar_t* name) = 0;
    virtual std::wstring Text(const wchar_t* name) = 0;
    virtual std::unique_ptr<AutomationReader> Object(const wchar_t* name) = 0;
    // Item(index) of a collection, 1-based.
    virtual std::unique_ptr<AutomationReader> Item(int index) = 0;
};

// Presentation.SlideShowSettings (RangeType, StartingSlide, EndingSlide,
// SlideShowName and its NamedSlideShows entry's Count) and each slide's
// SlideShowTransition.Hidden. slides may be null.
ShowRangeFacts ReadShowRange(AutomationReader& presentation, AutomationReader* slides,
                             int deckCount);
// The settings alone (hidden stays empty).
ShowRangeFacts ReadShowSettings(AutomationReader& presentation, int deckCount);
// Whether the slides first..last are hidden, appended to hidden, for as long
// as goOn says (asked before each slide but the first); false when a slide
// did not say (then nothing counts as hidden).
bool ReadHiddenSlides(AutomationReader& slides, int first, int last, std::vector<bool>& hidden,
                      const std::function<bool()>& goOn = {});

}  // namespace tpt
