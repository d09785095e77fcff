// The palm eraser's rules on contacts as touch frames report them (sizes in canvas
// pixels), free of any window.

#include "tool/ink/PalmEraser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace tpt {
namespace {

using Action = PalmEraser::Action;

// The expected value is 2500 square millimetres times the pixels per millimetre of each direction.
// The 24 inch monitor has about 3.64 each way, which gives some 33,200 square pixels.
TEST(PalmAreaThresholdTest, IsAboutTwentyFiveSquareCentimetresOfTheDisplay) {
    struct Case {
        const char* what;
        // The display's physical size in millimetres, then its size in canvas pixels.
        int mmW, mmH, pxW, pxH;
        float expected;
    };
    // Scaling the panel to 150 % leaves fewer pixels on the same surface, so its threshold drops
    // from about 13,400 to 5,900. Sizes that cannot be real fall back to 10000: 527 x 150 mm, for
    // example, would mean 3.6 pixels per millimetre across but 7.2 down.
    const Case cases[] = {
        {"24 inch monitor", 527, 296, 1920, 1080, 2500.0f * (1920.0f / 527) * (1080.0f / 296)},
        {"75 inch classroom panel", 1660, 934, 3840, 2160,
         2500.0f * (3840.0f / 1660) * (2160.0f / 934)},
        {"the same panel scaled to 150 %", 1660, 934, 2560, 1440,
         2500.0f * (2560.0f / 1660) * (1440.0f / 934)},
        {"no physical size", 0, 0, 1920, 1080, 10000},
        {"an aspect ratio instead of a size", 16, 9, 1920, 1080, 10000},
        {"directions that disagree", 527, 150, 1920, 1080, 10000},
        {"a projector's made-up size", 5000, 2800, 1920, 1080, 10000},
        {"no pixels", 527, 296, 0, 0, 10000},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PalmAreaThreshold(c.mmW, c.mmH, c.pxW, c.pxH), c.expected, 0.5f) << c.what;
}

enum class Event { Down, Move, Up };
struct Step {
    Event event;
    uint32_t id;
    float x, y, w, h;
    uint64_t t;
    std::optional<Action> action;  // Up has none
    // Compared only when given, as is erasing below; left out, the row makes no statement about
    // it.
    std::optional<float> side = std::nullopt;
    // Checked after each Down and Move even when left out, so the empty default claims that no
    // other contact was muted.
    std::vector<uint32_t> alsoMuted = {};
    std::optional<bool> erasing = std::nullopt;
};
struct Case {
    const char* what;
    std::vector<Step> steps;
};

TEST(PalmEraserTest, TellsPalmsFromFingersSleevesAndStrips) {
    // Threshold 10000 px²: a palm is about 100 px across, its reach 300 px.
    const float s = std::sqrt(120.0f * 110.0f);
    // The eraser's side is that of a square with the contact's area: 120 x 110 gives about 114.9.
    // An area of 100 x 100 just reaches the threshold, 99 x 100 does not. Shape counts too: 400 x
    // 40 is large enough but far too long for a palm. A contact may become a palm at 140 ms but no
    // longer at 160. With a reach of 300, a finger 150 away belongs to the hand and one 700 away
    // does not. A sudden drop from 120 to 20 shrinks the side to 0.85 * 120 = 102, and a report
    // without a size keeps it there.
    const std::vector<Case> cases = {
        {"a palm at its down erases as large as it is",
         {{Event::Down, 1, 500, 500, 120, 110, 0, Action::StartErase, s, {}, true},
          {Event::Move, 1, 520, 500, 120, 110, 30, Action::Erase, s},
          {Event::Up, 1, 0, 0, 0, 0, 60, std::nullopt, std::nullopt, {}, false}}},
        {"a hand that spreads within 150 ms",
         {{Event::Down, 1, 500, 500, 20, 20, 0, Action::Draw},
          {Event::Move, 1, 502, 500, 60, 60, 50, Action::Draw},
          {Event::Move, 1, 504, 500, 110, 100, 140, Action::StartErase, std::sqrt(110.0f * 100.0f)},
          {Event::Move, 1, 540, 500, 110, 100, 400, Action::Erase}}},
        {"a finger that spreads later stays a finger",
         {{Event::Down, 1, 500, 500, 20, 20, 0, Action::Draw},
          {Event::Move, 1, 502, 500, 130, 120, 160, Action::Draw},
          {Event::Move, 1, 504, 500, 20, 20, 170, Action::Draw}}},
        {"just under the threshold",
         {{Event::Down, 1, 500, 500, 99, 100, 0, Action::Draw},
          {Event::Move, 1, 502, 500, 99, 100, 50, Action::Draw}}},
        {"a sleeve's edge draws nothing and never erases",
         {{Event::Down, 1, 500, 500, 400, 40, 0, Action::Nothing, std::nullopt, {}, false},
          {Event::Move, 1, 520, 500, 400, 80, 50, Action::Nothing, std::nullopt, {}, false}}},
        {"a sleeve that comes into view takes back what it drew",
         {{Event::Down, 1, 500, 500, 20, 20, 0, Action::Draw},
          {Event::Move, 1, 502, 500, 300, 40, 50, Action::Mute},
          {Event::Move, 1, 504, 500, 300, 40, 60, Action::Nothing}}},
        {"an infrared frame's strip of a finger draws",
         {{Event::Down, 1, 500, 500, 8, 60, 0, Action::Draw},
          {Event::Move, 1, 510, 500, 60, 8, 30, Action::Draw}}},
        {"an infrared frame's strip as long as a palm draws nothing",
         {{Event::Down, 1, 500, 500, 28, 200, 0, Action::Nothing}}},
        {"two fingers draw",
         {{Event::Down, 1, 200, 500, 18, 18, 0, Action::Draw},
          {Event::Down, 2, 260, 500, 18, 18, 5, Action::Draw},
          {Event::Move, 1, 220, 500, 18, 18, 20, Action::Draw},
          {Event::Move, 2, 280, 500, 18, 18, 20, Action::Draw}}},
        {"the rest of the hand draws nothing until every contact of it lifted",
         {{Event::Down, 1, 500, 500, 120, 110, 0, Action::StartErase},
          {Event::Down, 2, 650, 500, 15, 15, 20, Action::Nothing},
          {Event::Down, 3, 1200, 500, 15, 15, 30, Action::Draw},  // another hand
          {Event::Move, 2, 660, 500, 15, 15, 40, Action::Nothing},
          {Event::Up, 1, 0, 0, 0, 0, 50, std::nullopt, std::nullopt, {}, true},
          // The bits a lifting hand leaves in an infrared frame.
          {Event::Down, 4, 560, 520, 10, 10, 60, Action::Nothing},
          {Event::Up, 2, 0, 0, 0, 0, 70, std::nullopt, std::nullopt, {}, true},
          {Event::Up, 4, 0, 0, 0, 0, 80, std::nullopt, std::nullopt, {}, false},
          {Event::Down, 5, 500, 500, 15, 15, 90, Action::Draw}}},
        {"fingers of the hand that came down with it are taken back",
         {{Event::Down, 2, 560, 500, 15, 15, 0, Action::Draw},
          {Event::Down, 3, 1300, 500, 15, 15, 0, Action::Draw},
          {Event::Down, 1, 500, 500, 20, 20, 10, Action::Draw},
          {Event::Move, 1, 500, 500, 120, 120, 60, Action::StartErase, 120.0f, {2}},
          {Event::Move, 2, 570, 500, 15, 15, 70, Action::Nothing},
          {Event::Move, 3, 1310, 500, 15, 15, 70, Action::Draw}}},
        {"the eraser follows the contact and shrinks gently",
         {{Event::Down, 1, 500, 500, 100, 100, 0, Action::StartErase, 100.0f},
          {Event::Move, 1, 510, 500, 120, 120, 20, Action::Erase, 120.0f},
          {Event::Move, 1, 520, 500, 20, 20, 40, Action::Erase, 0.85f * 120},
          {Event::Move, 1, 530, 500, 0, 0, 60, Action::Erase, 0.85f * 120}}},
        {"a reused identifier starts afresh",
         {{Event::Down, 1, 500, 500, 120, 120, 0, Action::StartErase},
          {Event::Up, 1, 0, 0, 0, 0, 10, std::nullopt, std::nullopt, {}, false},
          {Event::Down, 1, 500, 500, 15, 15, 20, Action::Draw, std::nullopt, {}, false}}},
        {"contacts without an area are fingers",
         {{Event::Down, 1, 500, 500, 0, 0, 0, Action::Draw},
          {Event::Move, 1, 510, 500, 0, 0, 20, Action::Draw}}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message; the trace inside the loop adds the index of the
        // step.
        SCOPED_TRACE(c.what);
        // A new detector for each case, so no contact or eraser is carried over from the one
        // before.
        PalmEraser palm;
        palm.SetThreshold(10000);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            // Stays empty for Up, which returns no action, and so matches the empty action of
            // those rows.
            std::optional<Action> got;
            if (step.event == Event::Down)
                got = palm.Down(step.id, {step.x, step.y}, step.w, step.h, step.t);
            else if (step.event == Event::Move)
                got = palm.Move(step.id, {step.x, step.y}, step.w, step.h, step.t);
            else
                palm.Up(step.id);
            EXPECT_EQ(got, step.action);
            if (step.side) {
                EXPECT_NEAR(palm.EraserSide(), *step.side, 1e-3f);
            }
            // The list of muted contacts goes with the Down or Move just handled, so it is not
            // looked at after an Up.
            if (step.event != Event::Up) {
                EXPECT_EQ(palm.AlsoMuted(), step.alsoMuted);
            }
            // Asked after an Up as well: the eraser ends when the last contact of the hand has
            // lifted, not when the palm itself does.
            if (step.erasing) {
                EXPECT_EQ(palm.Erasing(), *step.erasing);
            }
        }
    }
}

TEST(PalmEraserTest, ResetForgetsEveryContact) {
    PalmEraser palm;
    palm.SetThreshold(0);  // not a size: the default
    EXPECT_FLOAT_EQ(palm.Threshold(), PalmEraser::kDefaultThreshold);
    EXPECT_EQ(palm.Down(1, {100, 100}, 120, 120, 0), Action::StartErase);
    // Only 50 away from the palm, so this contact counts as part of the hand and is silent.
    EXPECT_EQ(palm.Down(2, {150, 100}, 10, 10, 0), Action::Nothing);
    palm.Reset();
    EXPECT_FALSE(palm.Erasing());
    // The contact was silent before the reset. A Move for an identifier that is no longer known,
    // small as it is, is taken as a finger and draws.
    EXPECT_EQ(palm.Move(2, {150, 100}, 10, 10, 10), Action::Draw);
    // The same spot was within the palm's reach before, so drawing here shows that the palm's
    // place is forgotten too.
    EXPECT_EQ(palm.Down(3, {150, 100}, 10, 10, 20), Action::Draw);
}

}  // namespace
}  // namespace tpt
