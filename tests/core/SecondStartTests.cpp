// What a start does when the single-instance mark is there, by the outcome of
// CreateMutexW, the integrity levels of this start and of the copy that runs,
// and --settings. Wine reads every process at the same level (an elevated
// administrator's), so the levels are given to the decision here; the e2e
// suite starts the real program against a mark it may not open.

#include "tool/core/SecondStart.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tpt {
namespace {

IntegrityReading Level(DWORD rid) {
    IntegrityReading reading;
    reading.level = rid;
    return reading;
}
IntegrityReading Refused() {
    IntegrityReading reading;
    reading.refused = true;
    return reading;
}

TEST(SecondStart, TheMarkOutOfReachCountsAsRunning) {
    EXPECT_EQ(ClassifyInstanceMark(reinterpret_cast<HANDLE>(4), 0), InstanceMark::Created);
    EXPECT_EQ(ClassifyInstanceMark(reinterpret_cast<HANDLE>(4), ERROR_ALREADY_EXISTS),
              InstanceMark::AlreadyExists);
    EXPECT_EQ(ClassifyInstanceMark(nullptr, ERROR_ACCESS_DENIED), InstanceMark::AccessDenied);
    EXPECT_EQ(ClassifyInstanceMark(nullptr, ERROR_INVALID_HANDLE), InstanceMark::Failed);
    EXPECT_EQ(ClassifyInstanceMark(nullptr, 0), InstanceMark::Failed);
}

TEST(SecondStart, ACopyAtAnotherLevelIsStillTheOneRunning) {
    const IntegrityReading medium = Level(SECURITY_MANDATORY_MEDIUM_RID);
    const IntegrityReading high = Level(SECURITY_MANDATORY_HIGH_RID);
    const IntegrityReading unknown;
    struct Case {
        const char* what;
        InstanceMark mark;
        bool settings;
        IntegrityReading self;
        std::optional<IntegrityReading> resident;
        SecondStart expected;
    };
    const Case cases[] = {
        {"no copy runs", InstanceMark::Created, false, medium, std::nullopt, SecondStart::Resident},
        {"no copy runs, elevated", InstanceMark::Created, false, high, std::nullopt,
         SecondStart::Resident},
        {"no mark could be made", InstanceMark::Failed, false, medium, std::nullopt,
         SecondStart::Resident},
        {"no mark could be made, settings", InstanceMark::Failed, true, high, medium,
         SecondStart::Resident},
        // The same level: as every second start.
        {"a copy runs", InstanceMark::AlreadyExists, false, medium, medium, SecondStart::HandOver},
        {"a copy runs, settings", InstanceMark::AlreadyExists, true, medium, medium,
         SecondStart::HandOver},
        {"both elevated (UAC off)", InstanceMark::AlreadyExists, false, high, high,
         SecondStart::HandOver},
        {"a copy still starting (no window yet)", InstanceMark::AlreadyExists, false, high,
         std::nullopt, SecondStart::HandOver},
        {"levels that do not read", InstanceMark::AlreadyExists, false, unknown, unknown,
         SecondStart::HandOver},
        // Elevated over the tray copy: said, not gone without a word.
        {"elevated start, the tray copy runs", InstanceMark::AlreadyExists, false, high, medium,
         SecondStart::SayRunning},
        {"elevated start, settings reach the copy below", InstanceMark::AlreadyExists, true, high,
         medium, SecondStart::HandOver},
        {"system start, the tray copy runs", InstanceMark::AlreadyExists, false,
         Level(SECURITY_MANDATORY_SYSTEM_RID), medium, SecondStart::SayRunning},
        // A normal start below an elevated copy: its mark is out of reach.
        {"normal start, an elevated copy runs", InstanceMark::AccessDenied, false, medium,
         Refused(), SecondStart::HandOver},
        {"normal start, an elevated copy runs, settings", InstanceMark::AccessDenied, true, medium,
         Refused(), SecondStart::SaySettingsOutOfReach},
        {"normal start, an elevated copy whose level reads, settings", InstanceMark::AccessDenied,
         true, medium, high, SecondStart::SaySettingsOutOfReach},
        {"normal start, the mark out of reach, no window found", InstanceMark::AccessDenied, false,
         medium, std::nullopt, SecondStart::HandOver},
        {"the mark out of reach, no window found, settings", InstanceMark::AccessDenied, true,
         medium, std::nullopt, SecondStart::HandOver},
        {"the mark out of reach at the same level (another user)", InstanceMark::AccessDenied, true,
         medium, medium, SecondStart::HandOver},
        {"elevated start, the mark out of reach (another user's tray copy)",
         InstanceMark::AccessDenied, false, high, medium, SecondStart::SayRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SecondStartFacts facts;
        facts.mark = c.mark;
        facts.settings = c.settings;
        facts.self = c.self;
        facts.resident = c.resident;
        EXPECT_EQ(DecideSecondStart(facts), c.expected);
    }
}

}  // namespace
}  // namespace tpt
