// Whether a show outranks the tool: the comparison of two readings of
// integrity levels as a table, and the reading of this process. Wine reads
// every process as elevated, so a show started "as administrator" cannot be
// made there: the tool's reaction is tested with this rule put in by hand
// (tests/core AppTests).

#include "tool/show/ShowIntegrity.h"

#include <gtest/gtest.h>

namespace tpt {
namespace {

constexpr DWORD kLow = SECURITY_MANDATORY_LOW_RID;
constexpr DWORD kMedium = SECURITY_MANDATORY_MEDIUM_RID;
constexpr DWORD kMediumPlus = SECURITY_MANDATORY_MEDIUM_RID + 0x100;  // MinGW lacks the name
constexpr DWORD kHigh = SECURITY_MANDATORY_HIGH_RID;
constexpr DWORD kSystem = SECURITY_MANDATORY_SYSTEM_RID;

TEST(ShowIntegrity, AShowOutranksTheToolOnlyAboveItsLevel) {
    struct Case {
        const char* what;
        IntegrityReading show;
        IntegrityReading tool;
        bool outranks;
    };
    const Case cases[] = {
        {"both medium", {kMedium}, {kMedium}, false},
        {"show elevated, tool not", {kHigh}, {kMedium}, true},
        {"both elevated", {kHigh}, {kHigh}, false},
        {"tool elevated, show not", {kMedium}, {kHigh}, false},
        {"show a little above", {kMediumPlus}, {kMedium}, true},
        {"show low (protected mode)", {kLow}, {kMedium}, false},
        {"show as SYSTEM, tool elevated", {kSystem}, {kHigh}, true},
        {"show's token refused to a medium tool", {std::nullopt, true}, {kMedium}, true},
        {"show's token refused to an elevated tool", {std::nullopt, true}, {kHigh}, false},
        {"show unknown", {std::nullopt, false}, {kMedium}, false},
        {"tool unknown", {kHigh}, {std::nullopt, false}, false},
        {"nothing known", {std::nullopt, true}, {std::nullopt, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowOutranksTool(c.show, c.tool), c.outranks) << c.what;
}

TEST(ShowIntegrity, ThisProcessHasALevelAndDoesNotOutrankItself) {
    const IntegrityReading self = ReadIntegrity(0);
    ASSERT_TRUE(self.level.has_value());
    EXPECT_GE(*self.level, kLow);
    const IntegrityReading again = ReadIntegrity(::GetCurrentProcessId());
    ASSERT_TRUE(again.level.has_value());
    EXPECT_EQ(*again.level, *self.level);
    EXPECT_FALSE(ShowOutranksTool(again, self));
    // A process that is not there has no reading.
    const IntegrityReading none = ReadIntegrity(0xFFFFFFF0u);
    EXPECT_FALSE(none.level.has_value());
    EXPECT_FALSE(ShowOutranksTool(none, self));
}

}  // namespace
}  // namespace tpt
