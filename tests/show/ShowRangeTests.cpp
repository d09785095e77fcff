// How many slides a show has: the count as a table of settings, and the
// reads that find them, over objects of the test's own.

#include "tool/show/ShowRange.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tpt {
namespace {

// The fields of a case's facts are the deck's slide count, the kind of range, its first and last
// slide, a custom show's own count, and one hidden flag for each slide.
TEST(ShowRange, TheShowCountsItsOwnSlides) {
    struct Case {
        const char* what;
        ShowRangeFacts facts;
        int count;
        // Tells more than the count: a custom show of unknown length and a backwards range both
        // fall back to 20 slides, yet position i cannot be taken for slide i there. A range of 1
        // to 20 does count as the whole deck.
        bool wholeDeck;  // position i is the deck's i-th slide
    };
    const std::vector<bool> none(20, false);
    std::vector<bool> someHidden(20, false);
    // The flags are indexed from 0 and slides from 1, so element 4 is slide 5. Over the whole deck
    // this leaves 20 - 3 = 17; over slides 3 to 10 just slide 5 falls inside, so 8 - 1 = 7.
    someHidden[1] = someHidden[4] = someHidden[19] = true;  // slides 2, 5 and 20
    const Case cases[] = {
        {"the whole deck", {20, ShowRangeType::All, 0, 0, std::nullopt, none}, 20, true},
        {"the whole deck, three hidden",
         {20, ShowRangeType::All, 0, 0, std::nullopt, someHidden},
         17,
         false},
        {"settings not read, three hidden",
         {20, ShowRangeType::Unknown, 0, 0, std::nullopt, someHidden},
         17,
         false},
        {"hidden slides not known", {20, ShowRangeType::All, 0, 0, std::nullopt, {}}, 20, true},
        {"a custom show of five", {20, ShowRangeType::Named, 0, 0, 5, someHidden}, 5, false},
        {"a custom show whose count is not known",
         {20, ShowRangeType::Named, 0, 0, std::nullopt, none},
         20,
         false},
        {"slides 3 to 10", {20, ShowRangeType::Range, 3, 10, std::nullopt, none}, 8, false},
        {"slides 3 to 10, slide 5 hidden",
         {20, ShowRangeType::Range, 3, 10, std::nullopt, someHidden},
         7,
         false},
        {"a range past the deck's end",
         {20, ShowRangeType::Range, 18, 40, std::nullopt, none},
         3,
         false},
        {"a range without its ends",
         {20, ShowRangeType::Range, 0, 0, std::nullopt, none},
         20,
         false},
        {"a range backwards", {20, ShowRangeType::Range, 9, 4, std::nullopt, none}, 20, false},
        {"slides 1 to 20 of 20", {20, ShowRangeType::Range, 1, 20, std::nullopt, none}, 20, true},
        {"every slide hidden", {2, ShowRangeType::All, 0, 0, std::nullopt, {true, true}}, 2, false},
        {"no deck", {0, ShowRangeType::All, 0, 0, std::nullopt, {}}, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowSlideCount(c.facts), c.count) << c.what;
        EXPECT_EQ(ShowIsWholeDeck(c.facts), c.wholeDeck) << c.what;
    }
}

// An object of the test's own: integer and text members, member objects and items.
class FakeReader : public AutomationReader {
  public:
    std::map<std::wstring, int> ints;
    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, FakeReader> objects;
    std::map<int, FakeReader> items;

    // An absent member gives nullopt, which a reader can tell from a member that is there and
    // holds 0.
    std::optional<int> Int(const wchar_t* name) override {
        auto it = ints.find(name);
        return it == ints.end() ? std::nullopt : std::optional<int>(it->second);
    }
    std::wstring Text(const wchar_t* name) override {
        auto it = texts.find(name);
        return it == texts.end() ? std::wstring() : it->second;
    }
    // Hands out a copy that the caller owns, so a later change to this object's maps does not
    // reach a reader given out earlier.
    std::unique_ptr<AutomationReader> Object(const wchar_t* name) override {
        auto it = objects.find(name);
        return it == objects.end() ? nullptr : std::make_unique<FakeReader>(it->second);
    }
    std::unique_ptr<AutomationReader> Item(int index) override {
        auto it = items.find(index);
        return it == items.end() ? nullptr : std::make_unique<FakeReader>(it->second);
    }
};

// Builds slides numbered from 1, as the object model numbers them; a hidden slide carries -1, the
// automation value for true.
FakeReader Deck(int count, std::initializer_list<int> hidden) {
    FakeReader slides;
    for (int i = 1; i <= count; ++i) {
        FakeReader transition;
        transition.ints[L"Hidden"] = 0;
        // Keeps the -1 of an earlier match: with {2, 5} and slide 2, the pass for 5 must not set
        // it back to 0.
        for (int h : hidden)
            transition.ints[L"Hidden"] = h == i ? -1 : transition.ints[L"Hidden"];
        FakeReader slide;
        slide.objects[L"SlideShowTransition"] = transition;
        slides.items[i] = slide;
    }
    return slides;
}

TEST(ShowRange, ReadsTheSettingsTheNamedShowAndTheHiddenSlides) {
    FakeReader named;
    named.texts[L"Name"] = L"Short";
    named.ints[L"Count"] = 5;
    FakeReader other;
    other.texts[L"Name"] = L"Long";
    other.ints[L"Count"] = 12;
    FakeReader shows;
    shows.ints[L"Count"] = 2;
    // The wanted show stands second, so taking the first item instead of matching the name would
    // give 12, not 5.
    shows.items[1] = other;
    shows.items[2] = named;
    FakeReader settings;
    settings.ints[L"RangeType"] = 3;
    settings.texts[L"SlideShowName"] = L"Short";
    settings.objects[L"NamedSlideShows"] = shows;
    FakeReader presentation;
    presentation.objects[L"SlideShowSettings"] = settings;
    FakeReader slides = Deck(20, {2, 5});

    ShowRangeFacts facts = ReadShowRange(presentation, &slides, 20);
    EXPECT_EQ(facts.type, ShowRangeType::Named);
    EXPECT_EQ(facts.namedCount, 5);
    // Slides 2 and 5 are hidden in this deck, yet a custom show's count stays at 5.
    EXPECT_EQ(ShowSlideCount(facts), 5);

    settings.ints[L"RangeType"] = 2;
    settings.ints[L"StartingSlide"] = 1;
    settings.ints[L"EndingSlide"] = 6;
    // The map holds a copy of settings made before these changes, so the changed object has to be
    // stored again.
    presentation.objects[L"SlideShowSettings"] = settings;
    facts = ReadShowRange(presentation, &slides, 20);
    EXPECT_EQ(facts.type, ShowRangeType::Range);
    // There is a flag for each slide of the deck, not just for the six in the range.
    EXPECT_EQ(facts.hidden.size(), 20u);
    EXPECT_EQ(ShowSlideCount(facts), 4) << "slides 1 to 6 less 2 and 5";

    // A program without the settings: the deck less its hidden slides.
    FakeReader bare;
    EXPECT_EQ(ShowSlideCount(ReadShowRange(bare, &slides, 20)), 18);
    // One without SlideShowTransition: nothing counts as hidden.
    FakeReader plain;
    // These slides exist but have no transition object, unlike the null slides object below; both
    // end at the full 20.
    for (int i = 1; i <= 20; ++i)
        plain.items[i] = FakeReader{};
    EXPECT_EQ(ShowSlideCount(ReadShowRange(bare, &plain, 20)), 20);
    EXPECT_EQ(ShowSlideCount(ReadShowRange(bare, nullptr, 20)), 20);
}

}  // namespace
}  // namespace tpt
