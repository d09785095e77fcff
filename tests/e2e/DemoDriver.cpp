// Drives the main job for a person to look at: a fake PowerPoint show of 12
// slides at slide 3, the tool over it, the pen chosen on the tool bar and a
// stroke drawn across the slide. Then it saves a screenshot, optionally waits
// for a release file (so that a script can take its own capture), and ends
// both programs.
//
//   DemoDriver.exe <screenshot.png> [<ready file> <release file>]

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "ToolHarness.h"
#include "common/Paint.h"
#include "support/FakeShow.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "tool/overlay/Toolbar.h"

using namespace std::chrono_literals;
using namespace tpt::test;

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "demo: %s\n", what);
    return 1;
}

// Screen centre of a tool-bar button, from the bar's own layout arithmetic.
POINT ToolbarButtonCentre(HWND toolbar, tpt::ToolbarCommand command) {
    RECT r = WindowRectOf(toolbar);
    const tpt::ToolbarLayout layout = tpt::ComputeToolbarLayout(r.bottom - r.top);
    if (const tpt::Button* b = tpt::FindToolbarButton(layout, command))
        return CentreOf(toolbar, &b->rect);
    return CentreOf(toolbar);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return Fail("usage: DemoDriver <screenshot.png> [<ready file> <release file>]");
    tpt::GdiplusSession gdiplus;

    FakeShowOptions o;
    o.slides = 12;
    o.start = 3;
    o.progId = L"PowerPoint.Application";
    std::wstring error;
    auto show = FakeShow::Start(o, &error);
    if (!show)
        return Fail("the fake show did not start");
    auto tool = ToolRun::Start({});
    if (!tool)
        return Fail("the tool did not start");
    if (!tool->WaitForOverlays(true, 10s))
        return Fail("no overlays over the show");
    // Let automation report the position and count to the page bars.
    if (!WaitUntil([&] { return show->Reads("Count").size() >= 2; }, 10s))
        return Fail("automation was not read");

    auto bars = tool->VisibleBars();
    if (bars.size() < 3)
        return Fail("bars missing");
    tool->Click(ToolbarButtonCentre(bars[1], tpt::ToolbarCommand::Pen));
    if (!WaitUntil([&] { return !tool->CanvasClickThrough(); }, 15s))
        return Fail("the pen did not take the canvas");

    std::vector<POINT> stroke;
    for (int i = 0; i <= 60; ++i) {
        double t = i / 60.0;
        stroke.push_back(POINT{static_cast<LONG>(500 + 900 * t),
                               static_cast<LONG>(620 - 260 * std::sin(t * 3.14159))});
    }
    if (!tool->Drag(stroke))
        return Fail("the tool did not take the end of the stroke");
    // The ink on the screen (the default pen colour) before the picture is taken.
    if (!WaitUntil([&] { return CoveredFraction(stroke, 0xFFFF3B30) > 0.8; }, 15s))
        return Fail("no ink along the stroke");

    ScreenImage image = CaptureScreen();
    SavePng(image, argv[1]);
    if (argc >= 4) {
        HANDLE ready = ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            ::CloseHandle(ready);
        WaitUntil([&] { return ::GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES; }, 60s);
    }
    bool closed = tool->CloseByControlWindow();
    show->End();
    return closed ? 0 : Fail("the tool did not end cleanly");
}
