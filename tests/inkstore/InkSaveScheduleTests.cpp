// When a show's ink is saved: at most every 20 s while it changes, at once
// when it never was, never while nothing changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tool/inkstore/InkSaveSchedule.h"

namespace tpt {
namespace {

// Changed, Saved and Reset act on the schedule; Due and NotDue just ask it and state the expected
// answer.
enum class Step { Changed, Saved, Reset, Due, NotDue };

// Times are in milliseconds, so 20 s is 20000. For Changed and Reset the time is there for the
// reader: InkChanged and Reset take none.
struct At {
    Step step;
    uint64_t now;
};

TEST(InkSaveSchedule, Table) {
    struct Case {
        const char* name;
        std::vector<At> steps;
    };
    // The wait runs from the time given to Saved, not from when the save fell due: due at 20000
    // but saved at 20300, the next one comes at 40300. Further changes do not push it back. In the
    // case with the earlier clock, 10 - 50000 in unsigned arithmetic would wrap to a huge number
    // and look like more than 20 s.
    const Case cases[] = {
        {"nothing changed: never due", {{Step::NotDue, 0}, {Step::NotDue, 100000}}},
        {"the first change of a show is due at once",
         {{Step::Changed, 5000}, {Step::Due, 5000}, {Step::Saved, 5000}, {Step::NotDue, 5001}}},
        {"changes after a save wait for 20 s from it",
         {{Step::Changed, 1000},
          {Step::Saved, 1000},
          {Step::Changed, 2000},
          {Step::NotDue, 2000},
          {Step::NotDue, 20999},
          {Step::Due, 21000},
          {Step::Saved, 21000},
          {Step::NotDue, 41000}}},
        {"20 s without a change: nothing to save, the next change is due at once",
         {{Step::Changed, 1000},
          {Step::Saved, 1000},
          {Step::NotDue, 60000},
          {Step::Changed, 60000},
          {Step::Due, 60000}}},
        {"drawing on and on: one save per 20 s",
         {{Step::Changed, 0},
          {Step::Saved, 0},
          {Step::Changed, 7000},
          {Step::NotDue, 7000},
          {Step::Changed, 19999},
          {Step::NotDue, 19999},
          {Step::Due, 20000},
          {Step::Saved, 20300},
          {Step::Changed, 20400},
          {Step::NotDue, 40299},
          {Step::Due, 40300}}},
        {"a clock read before the save is not 20 s after it",
         {{Step::Changed, 50000},
          {Step::Saved, 50000},
          {Step::Changed, 50000},
          {Step::NotDue, 10}}},
        {"a new show starts afresh",
         {{Step::Changed, 1000},
          {Step::Saved, 1000},
          {Step::Changed, 1500},
          {Step::Reset, 2000},
          {Step::NotDue, 2000},
          {Step::Changed, 2500},
          {Step::Due, 2500}}},
    };
    for (const Case& c : cases) {
        // A new schedule for each case, so no save time carries over from the one before.
        InkSaveSchedule schedule;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const At& at = c.steps[i];
            switch (at.step) {
                case Step::Changed:
                    schedule.InkChanged();
                    // Pending tells whether there is unsaved ink, whether or not the 20 s have
                    // passed; Due also looks at the clock.
                    EXPECT_TRUE(schedule.Pending()) << c.name << ", step " << i;
                    break;
                case Step::Saved:
                    schedule.Saved(at.now);
                    EXPECT_FALSE(schedule.Pending()) << c.name << ", step " << i;
                    break;
                case Step::Reset:
                    schedule.Reset();
                    EXPECT_FALSE(schedule.Pending()) << c.name << ", step " << i;
                    break;
                case Step::Due:
                case Step::NotDue:
                    // One comparison serves both steps: Due must answer true for Step::Due and
                    // false for Step::NotDue.
                    EXPECT_EQ(schedule.Due(at.now), at.step == Step::Due)
                        << c.name << ", step " << i << " at " << at.now;
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace tpt
