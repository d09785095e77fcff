// A page turn on the board against a page turn of the show, each the whole
// event as the page bars' button gives it: the overlays of the tool on a
// 1920 x 1080 monitor over a show window of the bench's own, pages of 200
// strokes on both sides. The show's turn sends its page key (posted to that
// window), counts the page and shows the next page's ink and number; the
// board's shows the next board page's ink and number. Prints median and 99th
// percentile of each and one "ratio" line. No pass or fail.

#include "common/Paint.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "tool/core/BoardSession.h"
#include "tool/core/OverlaySet.h"
#include "tool/core/ShowSession.h"
#include "tool/show/PresentationPoller.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace tpt {
namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kSamples = 200;
constexpr int kStrokesPerPage = 200;
constexpr wchar_t kShowClass[] = L"TptBenchShow";

double NowMs() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / frequency;
}

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

double Report(const char* what, const std::vector<double>& samples) {
    const double median = Percentile(samples, 50), p99 = Percentile(samples, 99);
    std::printf("  %-58s median %8.3f ms  p99 %8.3f ms  n=%zu\n", what, median, p99,
                samples.size());
    std::fflush(stdout);
    return median;
}

// Takes what the turns posted (the page keys, the bars' own messages).
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void FillPage(InkDocument& ink, PageKey page, float shift) {
    for (int i = 0; i < kStrokesPerPage; ++i) {
        std::vector<InkPoint> points;
        const float y = 60.0f + 4.5f * static_cast<float>(i);
        for (int k = 0; k < 40; ++k)
            points.push_back({200.0f + shift + 20.0f * static_cast<float>(k), y + (k % 2) * 3.0f});
        ink.BeginStroke(page, Stroke(std::move(points), 0xFFFF3B30, 8.0f, true, true));
    }
}

// Alternately on and back, so that every turn shows a page of 200 strokes.
std::vector<double> Turns(const std::function<void(bool forward)>& turn) {
    std::vector<double> samples;
    for (int i = 0; i < kSamples + 10; ++i) {
        Pump();
        const double start = NowMs();
        turn(i % 2 == 0);
        const double ms = NowMs() - start;
        if (i >= 10)  // the first few warm the caches up
            samples.push_back(ms);
    }
    return samples;
}

int RunBenchmark() {
    GdiplusSession gdiplus;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kShowClass;
    if (!gdiplus.ok() || !::RegisterClassExW(&wc)) {
        std::printf("GDI+ or the window class failed\n");
        return 1;
    }
    // The show: a borderless window over the whole monitor.
    UniqueWindow showWindow(::CreateWindowExW(0, kShowClass, L"show", WS_POPUP | WS_VISIBLE, 0, 0,
                                              kScreenW, kScreenH, nullptr, nullptr, instance,
                                              nullptr));
    Settings settings;
    settings.keyMode = KeyModePostMessage;
    InkDocument ink;
    OverlaySet overlays(settings, ink);
    std::wstring failed;
    DWORD error = 0;
    if (!showWindow || !overlays.Create(instance, failed, error)) {
        std::printf("a window could not be made (%lu)\n", static_cast<unsigned long>(error));
        return 1;
    }
    PresentationPoller poller;  // never started: no reads
    ShowSession session(overlays, poller, settings);
    BoardSession board(overlays, session, ink, settings);
    RECT rect{};
    ::GetWindowRect(showWindow.get(), &rect);
    session.OnDetected(SlideShowWindow{showWindow.get(), rect});
    if (!overlays.Visible()) {
        session.ShowOverlays();
    }
    overlays.SetTool(InkMode::Pen);
    FillPage(ink, PositionPage(1), 0);
    FillPage(ink, PositionPage(2), 30);
    FillPage(ink, BoardPage(1), 0);
    FillPage(ink, BoardPage(2), 30);
    overlays.canvas.InkChanged();
    std::printf("Page turns on %dx%d, pages of %d strokes\n", kScreenW, kScreenH, kStrokesPerPage);

    const double slide =
        Report("slide page turn (key, page count, ink, bars)", Turns([&](bool on) {
                   session.OnPageCommand(on ? PageBarCommand::Next : PageBarCommand::Previous);
               }));
    board.Open();
    board.OnPageCommand(PageBarCommand::Next);  // a second board page to turn to
    board.OnPageCommand(PageBarCommand::Previous);
    const double onBoard =
        Report("board page turn (ink, bars)", Turns([&](bool on) {
                   board.OnPageCommand(on ? PageBarCommand::Next : PageBarCommand::Previous);
               }));
    board.Close();
    std::printf("ratio board-turn-vs-slide-turn %.2f\n", slide > 0 ? onBoard / slide : 0.0);
    std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace tpt

int wmain() {
    return tpt::RunBenchmark();
}
