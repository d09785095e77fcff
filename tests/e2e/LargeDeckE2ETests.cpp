// A deck of 2,000 slides whose program answers its slides slowly, with the
// real TamberPptTool.exe: the page bars follow the show while the deck's
// slides are read a part at a time, and the program is left with one sink.

#include <gtest/gtest.h>

#include <cstdio>

#include "PageLabels.h"
#include "ToolHarness.h"
#include "support/FakeShow.h"
#include "support/TestPaths.h"
#include "support/Wait.h"

namespace tpt::test {
namespace {

using namespace std::chrono_literals;

TEST(LargeDeckE2E, TheLargeDeckKeepsItsPageNumberAndLeavesOneSink) {
    constexpr int kSlides = 2000;
    FakeShowOptions o;
    o.progId = L"PowerPoint.Application";
    o.slides = kSlides;
    o.start = 3;
    o.itemDelayMs = 2;
    std::unique_ptr<FakeShow> show;
    std::unique_ptr<ToolRun> tool;
    OverlayBars bars;
    const std::wstring failed = StartShowAndTool(o, &show, &tool, &bars);
    ASSERT_TRUE(failed.empty()) << Narrow(failed);
    const RECT canvas = WindowRectOf(tool->Canvas());
    ReferencePageBar reference(canvas.bottom - canvas.top, 96);
    ASSERT_TRUE(reference.ok());
    const std::vector<HWND> pageBars = {bars.left, bars.right};
    ASSERT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 3, kSlides); }, 30s))
        << "the page was never read";
    // Each slide is asked whether it is hidden once its ID is known: the
    // show's range is the last of what is read of the deck.
    auto rangeRead = [&] { return show->Reads("Hidden").size() >= static_cast<size_t>(kSlides); };
    EXPECT_FALSE(rangeRead()) << "the deck was read at once: no test of a large deck";
    ASSERT_TRUE(WaitForIdle(show->Window(), 10s));
    show->PostKey(VK_NEXT);
    EXPECT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 4, kSlides); }, 20s))
        << "the turn was not read while the deck was";
    const uint64_t began = ::GetTickCount64();
    EXPECT_TRUE(WaitUntil(rangeRead, 180s)) << "the deck's slides were never all read";
    std::printf("  the rest of the deck read in %llu ms\n",
                static_cast<unsigned long long>(::GetTickCount64() - began));
    show->PostKey(VK_NEXT);
    EXPECT_TRUE(WaitUntil([&] { return LabelsRead(pageBars, reference, 5, kSlides); }, 20s));
    EXPECT_EQ(show->Sinks(), 1u);
    EXPECT_LE(show->MostSinks(), 1u) << "sinks of given-up reads stayed advised";
    EXPECT_TRUE(tool->CloseByControlWindow());
    EXPECT_TRUE(show->WaitForSinks(0, 10s));
    EXPECT_TRUE(show->End());
}

}  // namespace
}  // namespace tpt::test
