// Figures for the ink canvas and the detection tick, measured on a real
// 1920 x 1080 canvas window driven through its own message handling. Prints
// median and 99th percentile of each cost, also as a fraction of a 16.7 ms
// frame. No pass or fail: compare the figures as ratios within one run.
//
//   ink_bench.exe              all figures
//   ink_bench.exe --windows N  (internal) a helper process holding N top-level windows

#include "common/Paint.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "support/TestProcess.h"
#include "support/TestWindows.h"
#include "tool/ink/Canvas.h"
#include "tool/ink/Stroke.h"
#include "tool/show/SlideShowDetection.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tpt {
namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr double kFrameMs = 16.7;
constexpr wchar_t kCanvasClass[] = L"TamberPptToolCanvas";
constexpr wchar_t kHelperClass[] = L"TptBenchWindow";
constexpr wchar_t kReadyClass[] = L"TptBenchReady";
constexpr int kWindowsPerHelper = 50;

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

double TimeMs(const std::function<void()>& work) {
    const double start = NowMs();
    work();
    return NowMs() - start;
}

// Nearest rank.
double Percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

void Report(const char* what, const std::vector<double>& samples) {
    const double median = Percentile(samples, 50), p99 = Percentile(samples, 99);
    std::printf("  %-58s median %8.3f ms (%5.3f frame)  p99 %8.3f ms (%5.3f frame)  n=%zu\n", what,
                median, median / kFrameMs, p99, p99 / kFrameMs, samples.size());
    std::fflush(stdout);
}

// The canvas with its Paint timed, to split a render into painting (the canvas's
// GDI+ fills) and the rest (the base's clear and the push to the screen).
class TimedCanvas : public Canvas {
  public:
    using Canvas::Canvas;
    double paintMs = 0;  // summed over the Paints since the last reset

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override {
        const double start = NowMs();
        Canvas::Paint(graphics, clip);
        paintMs += NowMs() - start;
    }
};

// Times one input and the share of it that went to Paint.
struct Timing {
    std::vector<double> total, paint;
    void Measure(TimedCanvas& canvas, const std::function<void()>& work) {
        canvas.paintMs = 0;
        total.push_back(TimeMs(work));
        paint.push_back(canvas.paintMs);
    }
};

// --- pointer input through the window's own message handling ---

void Send(HWND window, UINT message, POINT p, WPARAM buttons) {
    ::SendMessageW(window, message, buttons,
                   MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x)),
                              static_cast<WORD>(static_cast<short>(p.y))));
}
void Down(Canvas& c, POINT p) {
    Send(c.Hwnd(), WM_LBUTTONDOWN, p, MK_LBUTTON);
}
void Move(Canvas& c, POINT p) {
    Send(c.Hwnd(), WM_MOUSEMOVE, p, MK_LBUTTON);
}
void Up(Canvas& c, POINT p) {
    Send(c.Hwnd(), WM_LBUTTONUP, p, 0);
}

// A long stroke as a hand writes it: rows 1200 px wide, 30 px apart, a sample every 3 px.
std::vector<POINT> Serpentine(size_t count) {
    std::vector<POINT> points;
    int x = 360, y = 200, dx = 3;
    while (points.size() < count) {
        points.push_back({x, y});
        if ((dx > 0 && x + dx > 1560) || (dx < 0 && x + dx < 360)) {
            for (int k = 0; k < 10 && points.size() < count; ++k)
                points.push_back({x, y += 3});
            dx = -dx;
        }
        x += dx;
    }
    return points;
}

// Short scribbles spread over the slide, drawn by the mouse while the canvas is hidden.
void DrawScribbles(Canvas& canvas, int count, unsigned seed) {
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) & 0xFFFF);
    };
    for (int s = 0; s < count; ++s) {
        const int x0 = 80 + next() % (kScreenW - 300), y0 = 80 + next() % (kScreenH - 200);
        Down(canvas, {x0, y0});
        for (int i = 1; i < 40; ++i) {
            const double t = i / 39.0;
            Move(canvas, {x0 + static_cast<int>(140 * t),
                          y0 + static_cast<int>(30 * std::sin(t * 6.28 + s))});
        }
        Up(canvas, {x0 + 140, y0});
    }
}

void BenchPenPoint(TimedCanvas& canvas) {
    std::printf(
        "Pen point (one accepted mouse move: outline rebuild, render of the stroke's "
        "bounds, push):\n");
    constexpr int kRepeats = 3;
    for (size_t n : {size_t{100}, size_t{1000}, size_t{5000}}) {
        const std::vector<POINT> path = Serpentine(n);
        const size_t measured = std::min<size_t>(100, n / 2);
        Timing timing;
        std::vector<double> rebuild, rebuildAndPath;
        for (int r = 0; r < kRepeats; ++r) {
            canvas.ClearAll();
            canvas.SetMode(InkMode::Pen);
            // Grow the stroke unseen (a hidden window renders nothing), then show it
            // and time the last points.
            canvas.Show(false);
            Down(canvas, path[0]);
            for (size_t i = 1; i < n - measured; ++i)
                Move(canvas, path[i]);
            canvas.Show(true);
            for (size_t i = n - measured; i < n; ++i) {
                timing.Measure(canvas, [&] { Move(canvas, path[i]); });
            }
            Up(canvas, path[n - 1]);
            const Stroke& drawn = canvas.PageStrokes(canvas.Page())->back().stroke;
            if (drawn.Points().size() != n) {
                std::printf("  !! stroke has %zu points, expected %zu\n", drawn.Points().size(), n);
            }
            // The same points through the geometry alone.
            std::vector<InkPoint> start(drawn.Points().begin(),
                                        drawn.Points().begin() + (n - measured));
            Stroke alone(start, drawn.Color(), drawn.Width(), true, true);
            Stroke withPath(start, drawn.Color(), drawn.Width(), true, true);
            for (size_t i = n - measured; i < n; ++i) {
                rebuild.push_back(TimeMs([&] { alone.AddPoint(drawn.Points()[i]); }));
                rebuildAndPath.push_back(TimeMs([&] {
                    withPath.AddPoint(drawn.Points()[i]);
                    withPath.Outline();
                }));
            }
        }
        char label[128];
        std::snprintf(label, sizeof label, "stroke of %zu points: whole point", n);
        Report(label, timing.total);
        std::snprintf(label, sizeof label, "stroke of %zu points: of which Paint", n);
        Report(label, timing.paint);
        std::snprintf(label, sizeof label, "stroke of %zu points: rebuild only", n);
        Report(label, rebuild);
        std::snprintf(label, sizeof label, "stroke of %zu points: rebuild + GDI+ path", n);
        Report(label, rebuildAndPath);
    }
}

void BenchPointerDown(TimedCanvas& canvas) {
    std::printf("Pointer-down (pen press: new dot, full repaint of 1920x1080, push):\n");
    for (int strokes : {0, 200, 1000}) {
        canvas.ClearAll();
        canvas.SetMode(InkMode::Pen);
        canvas.Show(false);
        DrawScribbles(canvas, strokes, 7u + static_cast<unsigned>(strokes));
        canvas.Show(true);
        Timing timing;
        for (int i = 0; i < 40; ++i) {
            const POINT p{100 + 40 * (i % 40), 1000};
            timing.Measure(canvas, [&] { Down(canvas, p); });
            Up(canvas, p);
        }
        char label[128];
        std::snprintf(label, sizeof label, "%d strokes on the slide", strokes);
        Report(label, timing.total);
        std::snprintf(label, sizeof label, "%d strokes on the slide: of which Paint", strokes);
        Report(label, timing.paint);
    }
}

void BenchEraseStep(TimedCanvas& canvas) {
    std::printf(
        "Erase step (eraser drag over 1000 strokes: copy, cut, render of the outline "
        "squares, push):\n");
    canvas.ClearAll();
    canvas.SetMode(InkMode::Pen);
    canvas.Show(false);
    DrawScribbles(canvas, 1000, 99u);
    canvas.Show(true);
    canvas.SetMode(InkMode::Eraser);
    Timing steps;
    std::vector<double> pure;
    for (int row = 0; row < 3; ++row) {
        const int py = 300 + 200 * row;
        Down(canvas, {100, py});
        for (int px = 110; px < 110 + 10 * 40; px += 10) {  // 10 px > 0.35 ah: every move erases
            steps.Measure(canvas, [&] { Move(canvas, {px, py}); });
        }
        Up(canvas, {500, py});
    }
    Report("one erase step, 1000+ strokes", steps.total);
    Report("one erase step: of which Paint (rebuilds the copies)", steps.paint);
    // The erase alone on the same strokes: copies, then EraseStrokes.
    const Canvas::StrokeList& list = *canvas.PageStrokes(canvas.Page());
    const float aw = 0.78f * canvas.EraserSize(), ah = 0.52f * canvas.EraserSize();
    for (int i = 0; i < 30; ++i) {
        pure.push_back(TimeMs([&] {
            std::vector<Stroke> copies;
            copies.reserve(list.size());
            for (const auto& entry : list)
                copies.push_back(entry.stroke);
            std::vector<Stroke> kept =
                EraseStrokes(copies, 600.0f + 10.0f * static_cast<float>(i), 900, aw, ah);
        }));
    }
    std::printf("  (%zu strokes on the page after erasing)\n", list.size());
    Report("copies + EraseStrokes alone, no render", pure);
    canvas.SetMode(InkMode::Pen);
}

void BenchEmptyPush(Canvas& canvas) {
    std::printf("Reference: what Wine charges for a push of this surface:\n");
    canvas.ClearAll();
    std::vector<double> tiny, full;
    for (int i = 0; i < 30; ++i) {
        const RECT one{10, 10, 11, 11};
        tiny.push_back(TimeMs([&] {
            canvas.Invalidate(&one);
            canvas.Render();
        }));
        full.push_back(TimeMs([&] { canvas.Redraw(); }));
    }
    Report("render + push of 1 px, empty slide", tiny);
    Report("render + push of 1920x1080, empty slide", full);
}

// --- detection tick against windows of other processes ---

std::vector<test::TestProcess> StartWindowHelpers(int windows) {
    std::vector<test::TestProcess> helpers;
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (int left = windows; left > 0; left -= kWindowsPerHelper) {
        test::LaunchOptions options;
        options.arguments = {L"--windows", std::to_wstring(std::min(left, kWindowsPerHelper))};
        std::wstring error;
        auto helper = test::TestProcess::Launch(self, options, &error);
        if (!helper) {
            std::wprintf(L"  !! helper did not start: %ls\n", error.c_str());
            break;
        }
        if (!test::WaitForTopLevelWindow(kReadyClass, helper->Id(), std::chrono::seconds(60),
                                         false)) {
            std::printf("  !! helper windows did not appear\n");
        }
        helpers.push_back(std::move(*helper));
    }
    return helpers;
}

void BenchDetection(Canvas& canvas) {
    std::printf("Detection tick (FindSlideShowWindow, no show running, canvas hidden):\n");
    canvas.Show(false);
    for (int windows : {0, 50, 500}) {
        std::vector<test::TestProcess> helpers = StartWindowHelpers(windows);
        std::vector<double> samples;
        size_t found = 0;
        for (int i = 0; i < 100; ++i) {
            samples.push_back(TimeMs([&] { found += FindSlideShowWindow().has_value(); }));
        }
        char label[128];
        std::snprintf(label, sizeof label, "%d windows of %zu other processes%s", windows,
                      helpers.size(), found ? " (!! found a show)" : "");
        Report(label, samples);
        for (auto& helper : helpers)
            helper.Terminate();
    }
}

// Helper process: visible, borderless small windows that the detection has to look at.
int RunWindowHelper(int count) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kHelperClass;
    ::RegisterClassExW(&wc);
    wc.lpszClassName = kReadyClass;
    ::RegisterClassExW(&wc);
    std::vector<UniqueWindow> windows;
    const DWORD seed = ::GetCurrentProcessId();
    for (int i = 0; i < count; ++i) {
        const int px = static_cast<int>((seed * 37 + i * 53) % (kScreenW - 120));
        const int py = static_cast<int>((seed * 11 + i * 29) % (kScreenH - 80));
        windows.emplace_back(::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kHelperClass,
                                               L"bench", WS_POPUP | WS_VISIBLE, px, py, 120, 80,
                                               nullptr, nullptr, wc.hInstance, nullptr));
    }
    UniqueWindow ready(::CreateWindowExW(0, kReadyClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                         nullptr, wc.hInstance, nullptr));
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    return 0;
}

int RunBenchmarks() {
    GdiplusSession gdiplus;
    if (!gdiplus.ok() || !RegisterOverlayClass(::GetModuleHandleW(nullptr), kCanvasClass)) {
        std::printf("GDI+ or the window class failed\n");
        return 1;
    }
    Settings settings;
    TimedCanvas canvas(settings);
    if (!canvas.Create(0, 0, 100, 100, kCanvasClass)) {
        std::printf("canvas window failed\n");
        return 1;
    }
    canvas.SetBounds(0, 0, kScreenW, kScreenH);
    canvas.Show(true);
    std::printf("Canvas %dx%d, pen width %.2f px, eraser %.2f px; frame = %.1f ms\n",
                canvas.Width(), canvas.Height(), canvas.PenWidth(), canvas.EraserSize(), kFrameMs);
    BenchEmptyPush(canvas);
    BenchPenPoint(canvas);
    BenchPointerDown(canvas);
    BenchEraseStep(canvas);
    BenchDetection(canvas);
    return 0;
}

}  // namespace
}  // namespace tpt

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--windows") == 0) {
        return tpt::RunWindowHelper(std::max(1, _wtoi(argv[2])));
    }
    return tpt::RunBenchmarks();
}
