// Figures for the ink canvas and the detection tick, measured on a real
// 1920 x 1080 canvas window driven through its own message handling. Prints
// median and 99th percentile of each cost (at least 200 samples), also as a
// fraction of a 16.7 ms frame, the heap bytes the ink takes per stroke point,
// and last one "ratio" line per scaling figure, each from medians of this run: of
// the per-pair ratios where numerator and denominator were sampled in turns (their
// quartiles on the "spread" lines before), else of the two figures. No pass or fail.
//
//   ink_bench.exe              all figures
//   ink_bench.exe --windows N  (internal) a helper process holding N top-level windows

#include "common/Paint.h"
#include "common/Settings.h"
#include "common/WinHandles.h"
#include "support/TestProcess.h"
#include "support/TestWindows.h"
#include "tool/ink/Canvas.h"
#include "tool/ink/LaserInk.h"
#include "tool/ink/PointerInput.h"
#include "tool/ink/PenStyle.h"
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
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tpt {
namespace {

// The pixel positions in the cases below are laid out for a canvas of this size: the serpentine
// runs between x = 360 and 1560, and the scribbles stay inside the slide. The large-canvas case
// doubles both numbers but keeps the ink where it is.
constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr double kFrameMs = 16.7;
constexpr wchar_t kCanvasClass[] = L"TamberPptToolCanvas";
constexpr wchar_t kHelperClass[] = L"TptBenchWindow";
// A helper makes its one window of this class after all its other windows, so finding it means the
// helper's full set exists.
constexpr wchar_t kReadyClass[] = L"TptBenchReady";
constexpr int kWindowsPerHelper = 50;
// Several cases split this number: 4 repeats of 50 timed points, 5 eraser rows of 40 steps, 50
// restored pages. Keep it divisible by 4 and 5, or the integer divisions quietly give fewer
// samples.
constexpr int kSamples = 200;

// Medians by name, for the ratio lines at the end.
std::map<std::string, double>& Medians() {
    // Report writes here and Ratio reads with operator[], so asking for a key that was not
    // reported inserts 0 instead of failing. Keys are matched by spelling alone, and a key
    // reported twice keeps the later median.
    static std::map<std::string, double> medians;
    return medians;
}

// The counter's frequency is fixed while the system runs, so it is read once. At 10,000,000 counts
// a second, a difference of 25,000 counts comes out as 2.5 ms.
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

// The time includes the call through std::function, a small constant that matters only for the
// shortest work.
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
    // With 200 samples, p = 99 gives rank 198 and index 197, so two samples lie above it; p = 50
    // gives rank 100, the lower of the two middle values. The clamp keeps p = 0 from giving rank
    // 0, whose index would wrap round.
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

// With a key the median is also stored for the ratio lines; with nullptr the line is only printed.
// An empty sample list prints zeros, since Percentile returns 0 for it.
void Report(const char* what, const std::vector<double>& samples, const char* key) {
    const double median = Percentile(samples, 50), p99 = Percentile(samples, 99);
    if (key)
        Medians()[key] = median;
    std::printf("  %-58s median %8.3f ms (%5.3f frame)  p99 %8.3f ms (%5.3f frame)  n=%zu\n", what,
                median, median / kFrameMs, p99, p99 / kFrameMs, samples.size());
    std::fflush(stdout);
}

void Report(const char* what, const std::vector<double>& samples) {
    Report(what, samples, nullptr);
}

// Ratios measured in turns, by the name of their ratio line: the numerator's and the
// denominator's samples alternate in one loop, so that what else the machine does at the
// time weighs on both alike, and the line gives the median of the per-pair ratios.
std::map<std::string, std::vector<double>>& PairRatios() {
    static std::map<std::string, std::vector<double>> ratios;
    return ratios;
}

constexpr int kPairs = 400;

// One sample of each of two cases, the one taken first alternating from pair to pair.
void MeasurePair(size_t index, const std::function<void()>& over,
                 const std::function<void()>& under) {
    if (index % 2 == 0) {
        over();
        under();
    } else {
        under();
        over();
    }
}

void KeepPairRatios(const std::string& name, const std::vector<double>& over,
                    const std::vector<double>& under) {
    std::vector<double>& ratios = PairRatios()[name];
    ratios.clear();
    for (size_t i = 0; i < over.size() && i < under.size(); ++i) {
        if (under[i] > 0)
            ratios.push_back(over[i] / under[i]);
    }
}

// The canvas with its Paint timed, to split a render into painting (the canvas's
// GDI+ fills and layer copy) and the rest (the base's clear and the push to the screen).
class TimedCanvas : public Canvas {
  public:
    using Canvas::Canvas;
    double paintMs = 0;   // summed over the Paints since the last reset
    double paintEnd = 0;  // when the last Paint ended, 0 when none did

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override {
        // paintMs adds up over several Paints in one input, while paintEnd is overwritten, so it
        // marks the end of the last one. Both mean something only after Measure has reset them.
        const double start = NowMs();
        Canvas::Paint(graphics, clip);
        paintEnd = NowMs();
        paintMs += paintEnd - start;
    }
};

// A second canvas window with settings and a document of its own, for the cases sampled
// in turns with the first canvas's.
struct SecondCanvas {
    Settings settings;
    InkDocument document;
    TimedCanvas canvas{settings, document};
    bool ok = false;

    SecondCanvas(const Settings& like, int width, int height) : settings(like) {
        ok = canvas.Create(0, 0, 100, 100, kCanvasClass);
        if (!ok) {
            std::printf("  !! second canvas window failed\n");
            return;
        }
        canvas.SetBounds(0, 0, width, height);
        canvas.Show(true);
    }
};

// A thread of its own that runs the jobs it is handed, one at a time, while the caller
// waits. The mouse capture is a thread's, so a canvas made there holds a mouse stroke
// beside one of the main thread's (one thread's two canvases would take it from each
// other, and the one that loses it ends its stroke). Like the main thread it takes no
// messages from its queue: under Wine that would let the display's focus events take the
// capture away (WM_CANCELMODE). The caller handles only messages sent to it while it
// waits.
class TurnThread {
  public:
    TurnThread()
        : start(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          done(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          thread([this] { Loop(); }) {}
    ~TurnThread() {
        Run({});  // no job: the loop ends
        thread.join();
    }
    TurnThread(const TurnThread&) = delete;
    TurnThread& operator=(const TurnThread&) = delete;

    void Run(std::function<void()> work) {
        job = std::move(work);
        ::SetEvent(start.get());
        WaitHandlingSent(done.get());
    }

  private:
    static void WaitHandlingSent(HANDLE event) {
        while (::MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE) ==
               WAIT_OBJECT_0 + 1) {
            MSG msg;  // sent messages are handled within the peek, none is taken
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    void Loop() noexcept {
        for (;;) {
            ::WaitForSingleObject(start.get(), INFINITE);
            const bool last = !job;
            if (!last) {
                try {
                    job();
                } catch (...) {
                    std::printf("  !! a job of the second thread failed\n");
                }
            }
            ::SetEvent(done.get());
            if (last)
                return;
        }
    }

    UniqueHandle start, done;
    std::function<void()> job;
    std::thread thread;  // last: it starts once the rest is made
};

// Times one input three ways: the whole of it; its own work, from the input to the end
// of its Paint (stroke update, erase, layer work and painting: all but the push to
// the screen); and Paint alone.
struct Timing {
    // The three lists grow together, one entry per Measure, so equal indexes belong to the same
    // input. BenchEraseStep relies on this when it takes own.back() straight after a step.
    std::vector<double> total, own, paint;
    void Measure(TimedCanvas& canvas, const std::function<void()>& work) {
        // Without this reset an input that paints nothing would take over the previous input's
        // Paint time and end.
        canvas.paintMs = 0;
        canvas.paintEnd = 0;
        const double start = NowMs();
        work();
        const double end = NowMs();
        total.push_back(end - start);
        // If work starts at 100 ms, Paint runs from 103 to 107 and work returns at 112, then total
        // is 12, own is 7 and paint is 4. When nothing was painted, paintEnd is still 0 and own
        // equals total. Whatever runs between two Paints of one input counts as own work.
        own.push_back((canvas.paintEnd > 0 ? canvas.paintEnd : end) - start);
        paint.push_back(canvas.paintMs);
    }
    // The three lines of one case; keys name the medians of whole and own work.
    void Report(const std::string& what, const std::string& key) const {
        ::tpt::Report(what.c_str(), total, key.empty() ? nullptr : key.c_str());
        ::tpt::Report((what + ": own work (all but the push)").c_str(), own,
                      key.empty() ? nullptr : (key + "-own").c_str());
        ::tpt::Report((what + ": of which Paint").c_str(), paint);
    }
};

// --- pointer input through the window's own message handling ---

void Send(HWND window, UINT message, POINT p, WPARAM buttons) {
    ::SendMessageW(window, message, buttons,
                   MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x)),
                              static_cast<WORD>(static_cast<short>(p.y))));
}
// SendMessageW to a window of the calling thread runs its window procedure before it returns. When
// Down, Move or Up comes back, the input has been handled, which is what lets Measure time it
// without a message loop.
void Down(Canvas& c, POINT p) {
    Send(c.Hwnd(), WM_LBUTTONDOWN, p, MK_LBUTTON);
}
// The button flag makes this a drag. The eraser's hover case sends the same message with 0
// instead.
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
    // The first row holds 401 points, x = 360 to 1560, and the turn adds 10 more going down, so
    // the next row starts at (1557, 230). Later rows take 410 points with their turn: 1000 points
    // end in the third row at y = 260, and 5000 in the thirteenth at y = 560.
    while (points.size() < count) {
        points.push_back({x, y});
        // Tests the next step rather than the current one, so x stays within 360 to 1560 in both
        // directions.
        if ((dx > 0 && x + dx > 1560) || (dx < 0 && x + dx < 360)) {
            // The turn also stops at count, so the path has exactly the length asked for. The
            // callers compare the finished stroke's point count with it.
            for (int k = 0; k < 10 && points.size() < count; ++k)
                points.push_back({x, y += 3});
            dx = -dx;
        }
        x += dx;
    }
    return points;
}

// Short scribbles (40 points over 140 px) spread over the slide, or with their start
// within rows top .. top + rows, drawn by the mouse.
void DrawScribbles(Canvas& canvas, int count, unsigned seed, int top = 80,
                   int rows = kScreenH - 200) {
    // A small generator whose unsigned arithmetic wraps by definition, returning 0 to 65535. The
    // seed is the function's own copy, so one seed gives the same scribbles on every call and
    // cases that share it run over the same background.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) & 0xFFFF);
    };
    for (int s = 0; s < count; ++s) {
        // x0 lies in 80 to 1699, so the right end, 140 px further, is at most 1839. With the
        // default rows y0 lies in 80 to 959, and the wave of 30 px keeps the points between 50 and
        // 989.
        const int x0 = 80 + next() % (kScreenW - 300), y0 = top + next() % rows;
        Down(canvas, {x0, y0});
        // The press is the first of the 40 points and these 39 moves are the rest. At i = 39, t is
        // 1 and x has reached x0 + 140, where the button is then released. Adding s to the sine's
        // angle gives successive scribbles different shapes.
        for (int i = 1; i < 40; ++i) {
            const double t = i / 39.0;
            Move(canvas, {x0 + static_cast<int>(140 * t),
                          y0 + static_cast<int>(30 * std::sin(t * 6.28 + s))});
        }
        Up(canvas, {x0 + 140, y0});
    }
}

const char* KindName(PenKind kind) {
    switch (kind) {
        case PenKindHighlighter:
            return "highlighter";
        case PenKindLaser:
            return "laser";
        case PenKindLine:
            return "line";
        // The pen and the figure kinds both end up here; BenchFigureDrag names its figures itself.
        default:
            return "pen";
    }
}

// Points of strokes of each length, drawn with kind; keys "<key>-<n>" and "<key>-<n>-own".
// The geometry alone is timed beside it for the pen.
void BenchStrokePoints(TimedCanvas& canvas, Settings& settings, PenKind kind,
                       std::initializer_list<size_t> lengths, const std::string& key) {
    // Four strokes of 50 timed points each make up the 200 samples, so a figure does not rest on
    // one background alone.
    constexpr int kRepeats = 4;
    settings.penKind = kind;
    for (size_t n : lengths) {
        const std::vector<POINT> path = Serpentine(n);
        // Must be smaller than every length passed in, because n - measured is unsigned. For n =
        // 100, points 1 to 49 are drawn untimed and points 50 to 99 are timed, so the figure
        // stands for a stroke close to its full length.
        const size_t measured = kSamples / kRepeats;
        Timing timing;
        std::vector<double> update, rebuild;
        for (int r = 0; r < kRepeats; ++r) {
            canvas.ClearAll();
            canvas.SetMode(InkMode::Pen);
            // Grow the stroke unseen (a hidden window renders nothing), then show it
            // and time the last points. The other strokes are the pen's.
            canvas.Show(false);
            // The kind must be the pen while the scribbles are drawn and the measured one before
            // the press that follows. Otherwise the background would change with the kind and the
            // figures could not be compared.
            settings.penKind = PenKindPen;
            // The seed depends on the repeat but not on the length or kind, so strokes of 100 and
            // 5000 points are measured over the same four backgrounds.
            DrawScribbles(canvas, 200, 11u + static_cast<unsigned>(r));
            settings.penKind = kind;
            Down(canvas, path[0]);
            for (size_t i = 1; i < n - measured; ++i)
                Move(canvas, path[i]);
            // Comes before the timed loop so that the cost of showing the page with all its ink
            // stays out of the samples.
            canvas.Show(true);
            for (size_t i = n - measured; i < n; ++i) {
                timing.Measure(canvas, [&] { Move(canvas, path[i]); });
            }
            Up(canvas, path[n - 1]);
            // The checks below expect the page's last stroke to hold one point per input, which
            // does not suit a straight line of one segment, and the geometry is compared for the
            // pen alone.
            if (kind != PenKindPen)
                continue;
            // The release has finished the stroke, so it is the last on the page. The reference
            // points into the page's own list and must not be used after the ClearAll of the next
            // repeat.
            const Stroke& drawn = canvas.Document().Strokes(canvas.ShownPage())->back().stroke;
            if (drawn.Points().size() != n) {
                std::printf("  !! stroke has %zu points, expected %zu\n", drawn.Points().size(), n);
            }
            // The same points through the geometry alone: the incremental update, and a
            // rebuild from all points for comparison.
            std::vector<InkPoint> start(drawn.Points().begin(),
                                        drawn.Points().begin() + (n - measured));
            // Two equal copies of the stroke as it was before the timed part. grown takes each
            // further point incrementally; built takes the same points but is rebuilt after each,
            // so a rebuild sample contains one AddPoint as well.
            Stroke grown(start, drawn.Color(), drawn.Width(), true, true);
            Stroke built(start, drawn.Color(), drawn.Width(), true, true);
            for (size_t i = n - measured; i < n; ++i) {
                update.push_back(TimeMs([&] { grown.AddPoint(drawn.Points()[i]); }));
                rebuild.push_back(TimeMs([&] {
                    built.AddPoint(drawn.Points()[i]);
                    built.Rebuild();
                }));
            }
        }
        canvas.ClearAll();  // laser trails included
        timing.Report(std::string(KindName(kind)) + " stroke of " + std::to_string(n) + " points",
                      key + "-" + std::to_string(n));
        if (kind != PenKindPen)
            continue;
        char label[128];
        std::snprintf(label, sizeof label, "stroke of %zu points: stroke update alone", n);
        Report(label, update);
        std::snprintf(label, sizeof label, "stroke of %zu points: full rebuild, for comparison", n);
        Report(label, rebuild);
    }
    // Later cases draw with whatever kind is set, so it has to be the pen again when this returns.
    settings.penKind = PenKindPen;
}

void BenchPenPoint(TimedCanvas& canvas, Settings& settings) {
    std::printf(
        "Pen point (one accepted mouse move: stroke update, render of the changed area, push), "
        "200 other strokes on the page:\n");
    // The prefix and the lengths form keys such as "pen-5000" and "pen-5000-own", which
    // PrintRatios looks up by spelling. Removing a length from the list turns the ratios that use
    // it into 0.00.
    BenchStrokePoints(canvas, settings, PenKindPen, {100, 1000, 5000}, "pen");
    std::printf(
        "The other pen kinds, the same strokes (a straight line is one segment, "
        "pressed at the path's start and dragged along it):\n");
    BenchStrokePoints(canvas, settings, PenKindHighlighter, {100, 5000}, "highlighter");
    BenchStrokePoints(canvas, settings, PenKindLaser, {100, 5000}, "laser");
    BenchStrokePoints(canvas, settings, PenKindLine, {100, 1000}, "line");
}

// One move of a figure being dragged: the figure made again from the press to the
// pointer and rendered along its old and its new outline, 200 other strokes on the
// page. Pressed at (500, 300), dragged to (1100, 700) unseen, then timed moving on
// 3 px right and 2 px down a move: a figure of about 600 x 400 px.
void BenchFigureDrag(TimedCanvas& canvas, Settings& settings) {
    std::printf(
        "Figure drag (one mouse move of a figure of about 600x400 px: made again, rendered "
        "along its outline, push), 200 other strokes on the page:\n");
    struct Kind {
        PenKind kind;
        const char* name;
        const char* key;
    };
    // Timing::Report appends "-own" to these keys, and the shape-drag ratio reads
    // "rectangle-drag-own".
    const Kind kinds[] = {{PenKindRectangle, "rectangle", "rectangle-drag"},
                          {PenKindEllipse, "ellipse", "ellipse-drag"},
                          {PenKindArrow, "arrow", "arrow-drag"}};
    constexpr int kRepeats = 4;
    for (const Kind& k : kinds) {
        Timing timing;
        for (int r = 0; r < kRepeats; ++r) {
            canvas.ClearAll();
            canvas.SetMode(InkMode::Pen);
            canvas.Show(false);
            settings.penKind = PenKindPen;
            DrawScribbles(canvas, 200, 31u + static_cast<unsigned>(r));
            settings.penKind = k.kind;
            Down(canvas, {500, 300});
            // Twenty steps of 30 px right and 20 px down bring the pointer to (1100, 700) while
            // the canvas is hidden, so growing the figure to its starting size is not timed.
            for (int i = 1; i <= 20; ++i)
                Move(canvas, {500 + 30 * i, 300 + 20 * i});
            canvas.Show(true);
            for (int i = 1; i <= kSamples / kRepeats; ++i) {
                const POINT at{1100 + 3 * i, 700 + 2 * i};
                timing.Measure(canvas, [&] { Move(canvas, at); });
            }
            // 3 * 200 / 4 is 150 and 2 * 200 / 4 is 100, so the release at (1250, 800) is where
            // the last timed move ended. The multiplication has to come before the division, as
            // written.
            Up(canvas, {1100 + 3 * kSamples / kRepeats, 700 + 2 * kSamples / kRepeats});
        }
        timing.Report(std::string(k.name) + " dragged", k.key);
        std::vector<double> made;
        for (int i = 1; i <= kSamples; ++i) {
            made.push_back(TimeMs([&] {
                // Makes the figure from the same press point as the drag, with ends between (1100,
                // 700) and (1247, 798). No canvas is involved, so the drag's own work beyond this
                // time is mostly removal, rendering and bookkeeping.
                const Stroke figure = StoredFigure(k.kind, {500, 300},
                                                   {1100.0f + 3 * (i % 50), 700.0f + 2 * (i % 50)},
                                                   0xFFFF3B30, canvas.PenWidth());
                (void)figure;
            }));
        }
        Report((std::string(k.name) + " dragged: the figure made alone").c_str(), made);
    }
    canvas.ClearAll();
    settings.penKind = PenKindPen;
}

// What GDI+ charges for the fills the canvas makes, on a surface like the canvas's: one
// fill of a pen point's piece, a band of a figure's side as one quadrilateral and as one
// per sample, and the two bands of a rectangle's move. A drag's own work is read against
// these: it can cost no less than its fills.
void BenchFillCosts() {
    std::printf("Reference: what GDI+ charges for filling the ink's outlines (no window):\n");
    std::vector<uint32_t> pixels(static_cast<size_t>(kScreenW) * kScreenH, 0);
    Gdiplus::Bitmap bitmap(kScreenW, kScreenH, kScreenW * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(pixels.data()));
    Gdiplus::Graphics graphics(&bitmap);
    SetUpCanvasDrawing(graphics);
    Gdiplus::SolidBrush brush(ArgbColor(0xFFFF3B30));
    constexpr float kHalf = 8.64f / 2;
    // A band along x = at from y0 down length units, or along y = at from x0 right.
    auto band = [](bool upright, float at, float from, float length, int quads) {
        auto path = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeWinding);
        std::vector<Gdiplus::PointF> corners;
        auto corner = [&](float along, float across) {
            corners.push_back(upright ? Gdiplus::PointF(at + across, along)
                                      : Gdiplus::PointF(along, at + across));
        };
        for (int i = 0; i <= quads; ++i)
            corner(from + length * static_cast<float>(i) / static_cast<float>(quads), -kHalf);
        for (int i = quads; i >= 0; --i)
            corner(from + length * static_cast<float>(i) / static_cast<float>(quads), kHalf);
        path->AddLines(corners.data(), static_cast<INT>(corners.size()));
        path->CloseFigure();
        return path;
    };
    auto clipOf = [](bool upright, float at, float from, float length) {
        const int a = static_cast<int>(at) - 8, f = static_cast<int>(from) - 8;
        const int l = static_cast<int>(length) + 16;
        return upright ? Gdiplus::Rect(a, f, 16, l) : Gdiplus::Rect(f, a, l, 16);
    };
    struct Fill {
        const char* what;
        std::vector<std::pair<std::unique_ptr<Gdiplus::GraphicsPath>, Gdiplus::Rect>> paths;
        const char* key;
    };
    Fill fills[4] = {
        {"one fill of a pen point's piece (about 9 x 6 px, 2 quadrilaterals)", {}, "fill-point"},
        {"one fill of a band 8.64 x 400 px, 1 quadrilateral", {}, "fill-band-1"},
        {"the same band as 133 quadrilaterals (a point every 3 px)", {}, "fill-band-133"},
        {"the fills of a rectangle's move (its sides of 400 and 600 px)", {}, "fill-rectangle"}};
    fills[0].paths.emplace_back(band(false, 300, 800, 6, 2), clipOf(false, 300, 800, 6));
    fills[1].paths.emplace_back(band(true, 1100, 300, 400, 1), clipOf(true, 1100, 300, 400));
    fills[2].paths.emplace_back(band(true, 1100, 300, 400, 133), clipOf(true, 1100, 300, 400));
    fills[3].paths.emplace_back(band(true, 1100, 300, 400, 133), clipOf(true, 1100, 300, 400));
    fills[3].paths.emplace_back(band(false, 700, 500, 600, 200), clipOf(false, 700, 500, 600));
    for (Fill& fill : fills) {
        std::vector<double> samples;
        for (int i = 0; i < kSamples; ++i) {
            samples.push_back(TimeMs([&] {
                for (auto& [path, clip] : fill.paths) {
                    graphics.SetClip(clip, Gdiplus::CombineModeReplace);
                    graphics.FillPath(&brush, path.get());
                }
                graphics.Flush(Gdiplus::FlushIntentionSync);
            }));
        }
        Report(fill.what, samples, fill.key);
    }
    std::map<std::string, double>& m = Medians();
    const double pointArea = 6 * 8.64, bandArea = 400 * 8.64;
    std::printf("  so: %.1f us a fill, %.2f ns a pixel of ink, %.0f ns a vertex\n",
                1000 * m["fill-point"],
                1e6 * (m["fill-band-1"] - m["fill-point"]) / (bandArea - pointArea),
                1e6 * (m["fill-band-133"] - m["fill-band-1"]) / (2 * 133 - 2));
    std::fflush(stdout);
}

// A pen point of a stroke of n points on two canvases, sampled in turns: each pair one
// point on each, the same path and the same other strokes on both. The timings' keys as
// BenchStrokePoints's; the per-pair ratios of own work under ratio.
struct StrokeCase {
    TimedCanvas& canvas;
    Settings& settings;
    std::string what;
    Timing timing;
    TurnThread* thread = nullptr;  // the canvas's thread when it is not the caller's

    void Do(const std::function<void()>& work) {
        if (thread)
            thread->Run(work);
        else
            work();
    }
};

void BenchStrokePointsInTurns(StrokeCase& over, StrokeCase& under, size_t n,
                              const std::string& ratio) {
    constexpr size_t kMeasured = kSamples / 4;  // the last points of each stroke, as alone
    const std::vector<POINT> path = Serpentine(n);
    StrokeCase* both[] = {&over, &under};
    for (size_t r = 0; r < kPairs / kMeasured; ++r) {
        for (StrokeCase* side : both) {
            side->Do([&] {
                side->canvas.ClearAll();
                side->canvas.SetMode(InkMode::Pen);
                side->canvas.Show(false);
                side->settings.penKind = PenKindPen;
                DrawScribbles(side->canvas, 200, 11u + static_cast<unsigned>(r));
                Down(side->canvas, path[0]);
                for (size_t i = 1; i < n - kMeasured; ++i)
                    Move(side->canvas, path[i]);
            });
        }
        for (StrokeCase* side : both)
            side->Do([&] { side->canvas.Show(true); });
        for (size_t i = n - kMeasured; i < n; ++i) {
            auto point = [&](StrokeCase& side) {
                side.Do(
                    [&] { side.timing.Measure(side.canvas, [&] { Move(side.canvas, path[i]); }); });
            };
            MeasurePair(
                i, [&] { point(over); }, [&] { point(under); });
        }
        for (StrokeCase* side : both) {
            side->Do([&] {
                Up(side->canvas, path[n - 1]);
                const Stroke& drawn =
                    side->canvas.Document().Strokes(side->canvas.ShownPage())->back().stroke;
                if (drawn.Points().size() != n)
                    std::printf("  !! stroke has %zu points, expected %zu\n", drawn.Points().size(),
                                n);
            });
        }
    }
    for (StrokeCase* side : both)
        side->Do([&] { side->canvas.ClearAll(); });
    KeepPairRatios(ratio, over.timing.own, under.timing.own);
}

// The pen point of a stroke of 1000 points on a 3840 x 2160 canvas against the same on
// 1920 x 1080: the same strokes and the same pen width in pixels, only the screen grows.
// The two canvases' points are sampled in turns.
void BenchPenPointOnLargeCanvas(TimedCanvas& canvas, Settings& settings) {
    std::printf(
        "Pen point on a 3840x2160 canvas (stroke of 1000 points, 200 other strokes, "
        "the 1080p case's pen width in pixels), in turns with the same on 1920x1080:\n");
    const float ratio = settings.penRatio;
    {
        // Each canvas holds a mouse stroke, so the large one lives on a thread of its own.
        TurnThread thread;
        std::unique_ptr<SecondCanvas> large;
        thread.Run(
            [&] { large = std::make_unique<SecondCanvas>(settings, 2 * kScreenW, 2 * kScreenH); });
        if (large->ok) {
            large->settings.penRatio = ratio / 2;
            StrokeCase over{
                large->canvas, large->settings, "pen stroke of 1000 points", {}, &thread};
            StrokeCase under{
                canvas, settings, "pen stroke of 1000 points on 1920x1080, in turns with it", {}};
            BenchStrokePointsInTurns(over, under, 1000, "pen-point-own-2160p-vs-1080p");
            over.timing.Report(over.what, "pen-2160p-1000");
            under.timing.Report(under.what, "");
        }
        thread.Run([&] { large.reset(); });
    }
    canvas.SetBounds(0, 0, 2 * kScreenW, 2 * kScreenH);
    std::printf("  the same with the pen's own width at 2160 px (%.2f px):\n", canvas.PenWidth());
    BenchStrokePoints(canvas, settings, PenKindPen, {1000}, "pen-2160p-own-width");
    canvas.SetBounds(0, 0, kScreenW, kScreenH);
}

// One frame of the laser's fading with 10 trails fading at once: the timer message,
// the trails' area rendered and pushed.
void BenchLaserFade(TimedCanvas& canvas, Settings& settings) {
    std::printf("Laser fade frame (10 trails of 40 points fading, one timer tick):\n");
    // A clock under the case's control, so the trails' age is set exactly rather than by waiting.
    // The canvas gets a lambda that refers to this local variable, so the clock has to be taken
    // back before the function returns.
    uint64_t now = 1000000;
    canvas.SetClock([&now] { return now; });
    canvas.ClearAll();
    canvas.SetMode(InkMode::Pen);
    settings.penKind = PenKindLaser;
    canvas.Show(false);
    DrawScribbles(canvas, 10, 5u);
    canvas.Show(true);
    // The clock stood still while the scribbles were drawn, so all ten trails ended at this one
    // moment and fade in step.
    const uint64_t ended = now;
    Timing timing;
    // With 200 samples the offset past the hold time runs from 0 to 199 ms, and the modulo would
    // matter only for more than 450. Staying short of the end keeps all ten trails alive, so each
    // tick has the same amount to paint; the count is checked after the loop.
    for (int i = 0; i < kSamples; ++i) {
        // Somewhere in the half second of fading, never at its end.
        now = ended + LaserInk::kHoldMs + static_cast<uint64_t>(i % 450);
        // The timer message is sent directly, so one sample is one tick and holds no waiting for
        // the real timer.
        timing.Measure(canvas,
                       [&] { ::SendMessageW(canvas.Hwnd(), WM_TIMER, Canvas::kLaserTimerId, 0); });
    }
    if (canvas.LaserTrails() != 10)
        std::printf("  !! %zu trails, expected 10\n", canvas.LaserTrails());
    timing.Report("10 fading trails", "laser-fade");
    settings.penKind = PenKindPen;
    canvas.ClearAll();
    // Removes the lambda that refers to now, which stops existing when this function returns.
    canvas.SetClock(nullptr);
}

void BenchPointerDown(TimedCanvas& canvas) {
    std::printf("Pointer-down (pen press: new dot, render of the dot, push):\n");
    // The stroke count goes into the key, and PrintRatios compares "down-1000" with "down-0". With
    // 0 the scribble loop does not run and the page is empty.
    for (int strokes : {0, 200, 1000}) {
        canvas.ClearAll();
        canvas.SetMode(InkMode::Pen);
        canvas.Show(false);
        DrawScribbles(canvas, strokes, 7u + static_cast<unsigned>(strokes));
        canvas.Show(true);
        Timing timing;
        for (int i = 0; i < kSamples; ++i) {
            // With 200 samples all presses fall on one line, y = 1000, at x = 100 to 1692. That is
            // just below the scribbles, whose points reach 989 at most.
            const POINT p{100 + 8 * (i % 200), 1000 + 20 * (i / 200)};
            timing.Measure(canvas, [&] { Down(canvas, p); });
            // The release ends the press so that the next Down is a new one; it is kept out of the
            // time.
            Up(canvas, p);
        }
        timing.Report(std::to_string(strokes) + " strokes on the slide",
                      "down-" + std::to_string(strokes));
    }
}

void BenchEraserHover(TimedCanvas& canvas) {
    std::printf("Eraser hover (mouse move without the button over 1000 strokes: outline moved):\n");
    canvas.ClearAll();
    canvas.SetMode(InkMode::Pen);
    canvas.Show(false);
    DrawScribbles(canvas, 1000, 99u);
    canvas.Show(true);
    // The mode changes only after the scribbles are drawn, because in eraser mode the same mouse
    // input would erase instead of draw.
    canvas.SetMode(InkMode::Eraser);
    Timing timing;
    for (int i = 0; i < kSamples; ++i) {
        const POINT p{200 + 7 * i, 300 + 3 * (i % 40)};
        // No button flag is sent, so the move is a hover and the 1000 strokes stay as they are for
        // all samples.
        timing.Measure(canvas, [&] { Send(canvas.Hwnd(), WM_MOUSEMOVE, p, 0); });
    }
    timing.Report("one hover move", "");
    canvas.SetMode(InkMode::Pen);
}

void BenchTwoFingers(TimedCanvas& canvas) {
    std::printf(
        "Two-finger touch move (one WM_TOUCH with a move of each of two drawing fingers), "
        "200 other strokes on the page:\n");
    canvas.ClearAll();
    canvas.SetMode(InkMode::Pen);
    canvas.Show(false);
    DrawScribbles(canvas, 200, 5u);
    canvas.Show(true);
    // TOUCHINPUT gives positions in hundredths of a pixel in screen coordinates, hence the
    // canvas's origin and the factor of 100. With the canvas at 0, px = 100 becomes 10000.
    auto contact = [&canvas](DWORD id, DWORD flags, int px, int py) {
        TOUCHINPUT input{};
        input.x = (canvas.X() + px) * 100;
        input.y = (canvas.Y() + py) * 100;
        input.dwID = id;
        input.dwFlags = flags;
        return input;
    };
    Timing timing;
    int px = 100;
    // The ids 1 and 2 must stay the same through down, move and up, since they tie each contact to
    // its stroke. The fingers are 400 px apart vertically and keep about that distance while they
    // move.
    std::vector<TOUCHINPUT> inputs = {contact(1, TOUCHEVENTF_DOWN, px, 300),
                                      contact(2, TOUCHEVENTF_DOWN, px, 700)};
    canvas.HandleTouchInputs(inputs);
    for (int i = 0; i < kSamples; ++i) {
        px += 6;
        inputs = {contact(1, TOUCHEVENTF_MOVE, px, 300 + (i % 9)),
                  contact(2, TOUCHEVENTF_MOVE, px, 700 - (i % 7))};
        timing.Measure(canvas, [&] { canvas.HandleTouchInputs(inputs); });
    }
    // Both contacts are lifted, or the canvas would go into the next case with two fingers still
    // down.
    inputs = {contact(1, TOUCHEVENTF_UP, px, 300), contact(2, TOUCHEVENTF_UP, px, 700)};
    canvas.HandleTouchInputs(inputs);
    timing.Report("one message, two moves", "");
}

// A pen point through the pointer messages' entry (a decoded pen record), with the
// pen's pressure and without (pressure 0: the speed rule), strokes of 1000 points;
// keys "<key>-1000" and "<key>-1000-own".
void BenchPenSamples(TimedCanvas& canvas, bool withPressure, const std::string& key) {
    constexpr int kRepeats = 4;
    constexpr size_t n = 1000;
    const std::vector<POINT> path = Serpentine(n);
    const size_t measured = kSamples / kRepeats;
    // One id is used for the whole stroke, so the samples join up. The pressure swings between 0.1
    // and 0.9 and never reaches 0, which would select the speed rule and mix the two cases.
    auto sample = [&canvas, withPressure](PointerAction action, POINT at, size_t i) {
        PointerSample s;
        s.id = 5;
        s.source = PointerSource::Pen;
        s.action = action;
        s.x = static_cast<float>(canvas.X() + at.x);
        s.y = static_cast<float>(canvas.Y() + at.y);
        s.pressure = withPressure ? 0.5f + 0.4f * static_cast<float>(std::sin(0.05 * i)) : 0;
        canvas.HandlePointerSamples({&s, 1});
    };
    Timing timing;
    for (int r = 0; r < kRepeats; ++r) {
        canvas.ClearAll();
        canvas.SetMode(InkMode::Pen);
        canvas.Show(false);
        DrawScribbles(canvas, 200, 11u + static_cast<unsigned>(r));
        sample(PointerAction::Down, path[0], 0);
        for (size_t i = 1; i < n - measured; ++i)
            sample(PointerAction::Move, path[i], i);
        canvas.Show(true);
        for (size_t i = n - measured; i < n; ++i)
            timing.Measure(canvas, [&] { sample(PointerAction::Move, path[i], i); });
        sample(PointerAction::Up, path[n - 1], n);
        const Stroke& drawn = canvas.Document().Strokes(canvas.ShownPage())->back().stroke;
        // Besides the length, this confirms that the stroke took the intended path, since a run
        // meant to use pressure whose stroke has none would measure the speed rule under the wrong
        // name.
        if (drawn.Points().size() != n || drawn.HasPressure() != withPressure)
            std::printf("  !! stroke has %zu points, expected %zu\n", drawn.Points().size(), n);
    }
    canvas.ClearAll();
    timing.Report(
        std::string(withPressure ? "pressure" : "speed") + " pen point, stroke of 1000 points",
        key + "-1000");
}

void BenchPressurePoint(TimedCanvas& canvas) {
    std::printf(
        "Pen point through the pointer entry (one pen sample: stroke update, render of the "
        "changed area, push), 200 other strokes on the page:\n");
    // The speed run gives the denominator and the pressure run the numerator of the pressure-point
    // ratio; both go through the same entry and over the same backgrounds.
    BenchPenSamples(canvas, false, "speed-pen");
    BenchPenSamples(canvas, true, "pressure-pen");
}

// One touch frame moving ten drawing contacts spread over the screen against one
// moving one contact (contact areas of a finger, the palm rules on): each on a canvas of
// its own, their frames sampled in turns.
void BenchTenFingers(TimedCanvas& canvas, const Settings& settings) {
    std::printf(
        "Touch frame (one WM_TOUCH, every contact a drawing finger with its contact area), "
        "200 other strokes on the page, the two cases on two canvases in turns:\n");
    auto contact = [](TimedCanvas& on, DWORD id, DWORD flags, int px, int py) {
        TOUCHINPUT input{};
        input.x = (on.X() + px) * 100;
        input.y = (on.Y() + py) * 100;
        input.dwID = id;
        input.dwFlags = flags;
        input.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
        input.cxContact = 1600;
        input.cyContact = 1800;
        return input;
    };
    // Five columns by two rows over the screen.
    auto origin = [](int f) { return POINT{160 + 360 * (f % 5), 200 + 480 * (f / 5)}; };
    // The frame of every contact of one case.
    auto frame = [&](TimedCanvas& on, int fingers, DWORD flags, int i) {
        std::vector<TOUCHINPUT> inputs;
        for (int f = 0; f < fingers; ++f) {
            const POINT o = origin(f);
            const POINT at = flags == TOUCHEVENTF_MOVE
                                 ? POINT{o.x + (i % 100) * 3, o.y + (i / 100) * 40 + (i % 7)}
                                 : o;
            inputs.push_back(contact(on, 10 + f, flags, at.x, at.y));
        }
        return inputs;
    };
    SecondCanvas ten(settings, kScreenW, kScreenH);
    if (!ten.ok)
        return;
    struct Case {
        TimedCanvas& canvas;
        int fingers;
        Timing timing;
    };
    Case cases[] = {{ten.canvas, 10, {}}, {canvas, 1, {}}};
    for (Case& c : cases) {
        c.canvas.ClearAll();
        c.canvas.SetMode(InkMode::Pen);
        c.canvas.Show(false);
        DrawScribbles(c.canvas, 200, 9u);
        c.canvas.Show(true);
        c.canvas.HandleTouchInputs(frame(c.canvas, c.fingers, TOUCHEVENTF_DOWN, 0));
    }
    for (int i = 1; i <= kPairs; ++i) {
        auto sample = [&](Case& c) {
            const std::vector<TOUCHINPUT> inputs = frame(c.canvas, c.fingers, TOUCHEVENTF_MOVE, i);
            c.timing.Measure(c.canvas, [&] { c.canvas.HandleTouchInputs(inputs); });
        };
        MeasurePair(
            static_cast<size_t>(i), [&] { sample(cases[0]); }, [&] { sample(cases[1]); });
    }
    for (Case& c : cases) {
        c.canvas.HandleTouchInputs(frame(c.canvas, c.fingers, TOUCHEVENTF_UP, 0));
        const size_t strokes = c.canvas.Document().Strokes(c.canvas.ShownPage())->size();
        if (strokes != 200u + static_cast<size_t>(c.fingers))
            std::printf("  !! %zu strokes, expected %d\n", strokes, 200 + c.fingers);
    }
    KeepPairRatios("ten-fingers-frame-own-vs-one", cases[0].timing.own, cases[1].timing.own);
    for (Case* c : {&cases[1], &cases[0]}) {
        c->timing.Report("one frame, " + std::to_string(c->fingers) + " moving contact(s)",
                         "fingers-" + std::to_string(c->fingers));
        c->canvas.ClearAll();
    }
}

void BenchEraseStep(TimedCanvas& canvas) {
    std::printf(
        "Erase step (eraser drag, every move erases: cut, layer and screen repaint of what "
        "changed, push); the eraser's rows always cross ink:\n");
    const float aw = 0.78f * canvas.EraserSize(), ah = 0.52f * canvas.EraserSize();
    struct Page {
        const char* what;
        const char* key;
        int strokes;
        bool restAway;  // all but the ten strokes far from the eraser's rows
    };
    // The empty key of the third page keeps its medians out of the ratio lines; Timing::Report
    // treats it as no key.
    const Page kPages[] = {{"10 strokes", "erase-10", 10, false},
                           {"1000 strokes", "erase-1000", 1000, false},
                           {"1000 strokes, 990 of them away from the eraser", "", 1000, true}};
    for (const Page& page : kPages) {
        canvas.ClearAll();
        canvas.SetMode(InkMode::Pen);
        canvas.Show(false);
        // Ten strokes start in the band the eraser drags through; the rest anywhere, or
        // well below it.
        DrawScribbles(canvas, 10, 3u, 260, 60);
        // The ten strokes above start at y = 260 to 319, across the eraser's rows of 280 to 360.
        // With restAway the others start at 520 to 879 and, with their wave, stay below 490. For a
        // page of 10 strokes the remainder is 0 and nothing more is drawn.
        if (page.restAway)
            DrawScribbles(canvas, page.strokes - 10, 99u, 520, 360);
        else
            DrawScribbles(canvas, page.strokes - 10, 99u);
        canvas.Show(true);
        canvas.SetMode(InkMode::Eraser);
        Timing steps;
        std::vector<double> changingOwn;
        // A step changed ink when the page's strokes are not the same ones afterwards.
        auto signature = [&canvas] {
            const StrokeList& list = *canvas.Document().Strokes(canvas.ShownPage());
            // The last stroke's serial sits above the low 20 bits that hold the count: 1000
            // strokes with last serial 3 give 3,146,728. The pages here have far fewer than 2^20
            // strokes, so the two parts do not overlap.
            return list.size() + (list.empty() ? 0 : list.back().serial << 20);
        };
        // Five separate drags at y = 280, 300, 320, 340 and 360, each of 40 timed moves from x =
        // 100 to 1660. Erased ink is not put back between rows, so later rows meet what the
        // earlier ones left.
        for (int row = 0; row < 5; ++row) {
            const int py = 280 + 20 * row;
            Down(canvas, {60, py});
            for (int k = 0; k < kSamples / 5; ++k) {
                // 40 px > 0.35 ah: every move erases.
                const POINT p{100 + 40 * k, py};
                // Taken before and after the timed call, so the comparison itself adds nothing to
                // the step's time.
                const uint64_t before = signature();
                steps.Measure(canvas, [&] { Move(canvas, p); });
                if (signature() != before)
                    changingOwn.push_back(steps.own.back());
            }
            Up(canvas, {100 + 40 * (kSamples / 5), py});
        }
        steps.Report(std::string("one erase step, ") + page.what, page.key);
        char label[160];
        std::snprintf(label, sizeof label, "  own work of the %zu steps that changed ink",
                      changingOwn.size());
        // The key has to be nullptr for the third page, because its empty name would otherwise
        // store a median under "-cut". If no step changed ink, the list is empty and the line
        // shows zeros.
        Report(label, changingOwn,
               page.restAway ? nullptr : (std::string(page.key) + "-cut").c_str());
    }
    // The cut alone on the last page, no render: every stroke tested, none changed.
    StrokeList& list = const_cast<StrokeList&>(*canvas.Document().Strokes(canvas.ShownPage()));
    // The canvas still holds the third page, whose strokes end well above y = 1070, where the cut
    // is tried while x goes from 60 to 1851. The results are discarded, so the page stays the same
    // for every sample.
    std::vector<double> pure;
    for (int i = 0; i < kSamples; ++i) {
        pure.push_back(TimeMs([&] {
            size_t touched = 0;
            for (auto& entry : list)
                touched +=
                    CutStroke(entry.stroke, 60.0f + 9.0f * static_cast<float>(i), 1070, aw, ah)
                        .has_value();
            // Each stroke adds at most 1, so this cannot print. The comparison puts the results of
            // CutStroke to use, which keeps the calls from being dropped as unused.
            if (touched > list.size())
                std::printf("!!");
        }));
    }
    Report("CutStroke over every stroke of the page, no render", pure);
    canvas.SetMode(InkMode::Pen);
}

void BenchEmptyPush(Canvas& canvas) {
    std::printf("Reference: what Wine charges for a push of this surface:\n");
    canvas.ClearAll();
    std::vector<double> tiny, full;
    for (int i = 0; i < kSamples; ++i) {
        // The right and bottom edges of a RECT are exclusive, so this covers the single pixel at
        // (10, 10).
        const RECT one{10, 10, 11, 11};
        tiny.push_back(TimeMs([&] {
            canvas.Invalidate(&one);
            canvas.Render();
        }));
        // Taken in turn with the one-pixel push, so a slow spell of the machine falls on both
        // lists alike.
        full.push_back(TimeMs([&] { canvas.Redraw(); }));
    }
    Report("render + push of 1 px, empty slide", tiny, "push-1px");
    Report("render + push of 1920x1080, empty slide", full);
}

// --- detection tick against windows of other processes ---

std::vector<test::TestProcess> StartWindowHelpers(int windows) {
    std::vector<test::TestProcess> helpers;
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The last helper gets what is left: 120 windows would be 50, 50 and 20. For 0 no process is
    // started and the result is empty.
    for (int left = windows; left > 0; left -= kWindowsPerHelper) {
        test::LaunchOptions options;
        options.arguments = {L"--windows", std::to_wstring(std::min(left, kWindowsPerHelper))};
        std::wstring error;
        auto helper = test::TestProcess::Launch(self, options, &error);
        if (!helper) {
            std::wprintf(L"  !! helper did not start: %ls\n", error.c_str());
            // The helpers already running are still returned, and the label prints how many there
            // are.
            break;
        }
        if (!test::WaitForTopLevelWindow(kReadyClass, helper->Id(), std::chrono::seconds(60),
                                         false)) {
            std::printf("  !! helper windows did not appear\n");
        }
        // A helper whose windows did not appear in time is kept too, so that the caller terminates
        // it with the others.
        helpers.push_back(std::move(*helper));
    }
    return helpers;
}

// The least any tick must do: visit every top-level window once and ask it for
// visibility, rectangle and process.
BOOL CALLBACK FloorVisit(HWND window, LPARAM data) noexcept {
    RECT rect{};
    DWORD processId = 0;
    *reinterpret_cast<size_t*>(data) += ::IsWindowVisible(window) + ::GetWindowRect(window, &rect) +
                                        (::GetWindowThreadProcessId(window, &processId) != 0);
    // TRUE carries the enumeration on to the next window; FALSE would end it and make the floor
    // too low. The sum goes to the caller's counter through the LPARAM, so the three results are
    // used.
    return TRUE;
}

void BenchDetection(Canvas& canvas) {
    std::printf(
        "Detection tick (FindSlideShowWindow, no show running, canvas hidden) and its floor "
        "(EnumWindows with IsWindowVisible, GetWindowRect, GetWindowThreadProcessId):\n");
    canvas.Show(false);
    for (int windows : {0, 50, 500}) {
        std::vector<test::TestProcess> helpers = StartWindowHelpers(windows);
        std::vector<double> samples, floor;
        size_t found = 0, visited = 0;
        for (int i = 0; i < kSamples; ++i) {
            MeasurePair(
                static_cast<size_t>(i),
                [&] {
                    samples.push_back(TimeMs([&] { found += FindSlideShowWindow().has_value(); }));
                },
                [&] {
                    floor.push_back(TimeMs(
                        [&] { ::EnumWindows(FloorVisit, reinterpret_cast<LPARAM>(&visited)); }));
                });
        }
        if (windows == 500)
            KeepPairRatios("detection-500-vs-floor", samples, floor);
        char label[128], key[64];
        std::snprintf(label, sizeof label, "%d windows of %zu other processes%s", windows,
                      helpers.size(), found ? " (!! found a show)" : "");
        std::snprintf(key, sizeof key, "tick-%d", windows);
        Report(label, samples, key);
        std::snprintf(label, sizeof label, "%d windows: floor", windows);
        std::snprintf(key, sizeof key, "floor-%d", windows);
        Report(label, floor, key);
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
    // The same description is registered a second time with only the name changed; registration
    // has already taken in the first name.
    wc.lpszClassName = kReadyClass;
    ::RegisterClassExW(&wc);
    std::vector<UniqueWindow> windows;
    const DWORD seed = ::GetCurrentProcessId();
    for (int i = 0; i < count; ++i) {
        // The sum is unsigned because of the process id, so the remainder is not negative. It lies
        // in 0 to 1799 across and 0 to 999 down, which keeps a window of 120 x 80 inside the
        // screen, and the id shifts the pattern from helper to helper.
        const int px = static_cast<int>((seed * 37 + i * 53) % (kScreenW - 120));
        const int py = static_cast<int>((seed * 11 + i * 29) % (kScreenH - 80));
        windows.emplace_back(::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kHelperClass,
                                               L"bench", WS_POPUP | WS_VISIBLE, px, py, 120, 80,
                                               nullptr, nullptr, wc.hInstance, nullptr));
    }
    // It has to be made after the loop, because the launching process takes its existence as the
    // sign that the others are there. It is not visible.
    UniqueWindow ready(::CreateWindowExW(0, kReadyClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                         nullptr, wc.hInstance, nullptr));
    MSG msg;
    // The comparison with 0 ends the loop on WM_QUIT and also on the error value -1, which a plain
    // truth test would take for a message.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    return 0;
}

// Bytes in use on every heap of the process (the C++ heap and GDI+'s alike).
size_t HeapBytesInUse() {
    std::vector<HANDLE> heaps(64);
    DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    // GetProcessHeaps returns the number of heaps even when the array is too small. The second
    // call has room for 8 more in case some are made in between, and the loop below is still
    // bounded by the array.
    if (count > heaps.size()) {
        heaps.resize(count + 8);
        count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    }
    size_t total = 0;
    for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
        // A heap that cannot be locked is left out of the sum; the lock keeps other threads from
        // changing it during the walk.
        if (!::HeapLock(heaps[i]))
            continue;
        // The zeroed entry tells HeapWalk to start at the beginning of the heap; each call then
        // moves it on to the next block.
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry)) {
            // Free and uncommitted ranges are passed over, and cbData leaves out the heap's own
            // overhead per block.
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        }
        ::HeapUnlock(heaps[i]);
    }
    return total;
}

void BenchMemory(Canvas& canvas) {
    std::printf("Memory (heap bytes in use for a page of 1000 scribbles, after a full render):\n");
    canvas.ClearAll();
    canvas.SetMode(InkMode::Pen);
    // The empty page is drawn before the first count, so that memory the canvas takes for
    // rendering itself is not charged to the ink.
    canvas.Redraw();
    const size_t before = HeapBytesInUse();
    canvas.Show(false);
    DrawScribbles(canvas, 1000, 99u);
    canvas.Show(true);  // what painting keeps per stroke, it keeps from now on
    const size_t after = HeapBytesInUse();
    size_t points = 0;
    for (const auto& entry : *canvas.Document().Strokes(canvas.ShownPage()))
        points += entry.stroke.Points().size();
    std::printf("  %zu strokes, %zu points: %zu bytes, %.1f bytes per stroke point\n",
                canvas.Document().Strokes(canvas.ShownPage())->size(), points, after - before,
                static_cast<double>(after - before) / static_cast<double>(points));
    // This figure is worked out, not measured: 4 bytes a pixel, so 1920 x 1080 gives 8,294,400
    // bytes.
    std::printf("  plus the retained layer of finished ink: %zu bytes at %dx%d, whatever the ink\n",
                static_cast<size_t>(canvas.Width()) * static_cast<size_t>(canvas.Height()) * 4,
                canvas.Width(), canvas.Height());
    canvas.ClearAll();
}

// A page restored from the kept ink, first shown (its layer built from strokes that
// have never been drawn) against a repaint of the same page: 200 strokes of 50
// points spread over the slide.
void BenchRestoredPage(TimedCanvas& canvas, InkDocument& document) {
    canvas.SetBounds(0, 0, kScreenW, kScreenH);
    canvas.Show(true);
    canvas.SetMode(InkMode::None);
    unsigned seed = 7u;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    Timing first, again;
    for (int sample = 0; sample < kSamples / 4; ++sample) {
        std::vector<Stroke> strokes;
        for (int s = 0; s < 200; ++s) {
            const float x0 = 80 + 1600 * next(), y0 = 80 + 800 * next();
            std::vector<InkPoint> points;
            for (int k = 0; k < 50; ++k)
                points.push_back({x0 + 3.0f * k, y0 + 20.0f * std::sin(0.2f * k)});
            strokes.emplace_back(std::move(points), 0xFFFF3B30, 8.64f, true, true);
        }
        const PageKey page = SlidePage(5000 + sample);
        document.AddStrokes(page, std::move(strokes));
        first.Measure(canvas, [&] { canvas.SetPage(page); });
        again.Measure(canvas, [&] { canvas.Redraw(); });
    }
    // The repaint is of the page just shown, so the pair's order stays.
    KeepPairRatios("restored-page-first-paint-vs-repaint", first.own, again.own);
    first.Report("first paint of a restored page (200 strokes)", "restored-first");
    again.Report("repaint of the same page", "restored-repaint");
}

double Ratio(const char* over, const char* under) {
    const double a = Medians()[over], b = Medians()[under];
    // A denominator that is missing or 0 gives 0 rather than a division by zero, so 0.00 in the
    // output means a figure is lacking. Medians of 6 ms over 4 ms give 1.50.
    return b > 0 ? a / b : 0;
}

// A ratio line's figure: the median of its per-pair ratios where it was measured in
// turns, else the ratio of the two medians.
double RatioLine(const char* name, const char* over, const char* under) {
    const auto pairs = PairRatios().find(name);
    if (pairs != PairRatios().end() && !pairs->second.empty())
        return Percentile(pairs->second, 50);
    return Ratio(over, under);
}

// The spread of each ratio measured in turns: quartiles of its per-pair ratios.
void PrintSpreads() {
    std::printf(
        "Ratios measured in turns (numerator and denominator sampled alternately): median of "
        "the per-pair ratios, quartiles, interquartile range:\n");
    for (const auto& [name, ratios] : PairRatios()) {
        const double median = Percentile(ratios, 50), low = Percentile(ratios, 25),
                     high = Percentile(ratios, 75);
        std::printf(
            "  spread %-40s median %6.2f  p25 %6.2f  p75 %6.2f  IQR %6.2f (%3.0f %%)  "
            "n=%zu pairs\n",
            name.c_str(), median, low, high, high - low,
            median > 0 ? 100 * (high - low) / median : 0, ratios.size());
    }
}

void PrintRatios() {
    std::printf("Own work (all but the push), medians of this run:\n");
    std::printf("  pointer-down 1000 vs 0 strokes: %.2f\n", Ratio("down-1000-own", "down-0-own"));
    std::printf("  erase step 1000 vs 10 strokes: %.2f\n", Ratio("erase-1000-own", "erase-10-own"));
    std::printf("  erase step that changed ink, 1000 vs 10 strokes: %.2f\n",
                Ratio("erase-1000-cut", "erase-10-cut"));
    std::printf("  whole pen point 5000 vs 100 points: %.2f\n", Ratio("pen-5000", "pen-100"));
    std::printf("  a push of 1 px, for scale: %.3f ms\n", Medians()["push-1px"]);
    std::printf("  a rectangle's move, its fills alone, vs a pen point's own work: %.2f\n",
                Ratio("fill-rectangle", "pen-100-own"));
    std::printf("  pen point 2160p with the pen's own width vs 1080p: %.2f\n",
                Ratio("pen-2160p-own-width-1000-own", "pen-1000-own"));
    PrintSpreads();
    std::printf("ratio pen-point-own-5000-vs-100 %.2f\n", Ratio("pen-5000-own", "pen-100-own"));
    std::printf("ratio highlighter-point-own-5000-vs-100 %.2f\n",
                Ratio("highlighter-5000-own", "highlighter-100-own"));
    std::printf("ratio laser-point-own-5000-vs-100 %.2f\n",
                Ratio("laser-5000-own", "laser-100-own"));
    std::printf("ratio pen-point-own-2160p-vs-1080p %.2f\n",
                RatioLine("pen-point-own-2160p-vs-1080p", "pen-2160p-1000-own", "pen-1000-own"));
    std::printf("ratio pointer-down-1000-vs-0 %.2f\n", Ratio("down-1000", "down-0"));
    std::printf("ratio detection-500-vs-floor %.2f\n",
                RatioLine("detection-500-vs-floor", "tick-500", "floor-500"));
    std::printf("ratio erase-step-1000-vs-10 %.2f\n", Ratio("erase-1000", "erase-10"));
    std::printf("ratio restored-page-first-paint-vs-repaint %.2f\n",
                RatioLine("restored-page-first-paint-vs-repaint", "restored-first-own",
                          "restored-repaint-own"));
    std::printf("ratio pressure-point-own-vs-pen %.2f\n",
                Ratio("pressure-pen-1000-own", "speed-pen-1000-own"));
    std::printf("ratio ten-fingers-frame-own-vs-one %.2f\n",
                RatioLine("ten-fingers-frame-own-vs-one", "fingers-10-own", "fingers-1-own"));
    std::printf("ratio shape-drag-own-vs-pen-point %.2f\n",
                Ratio("rectangle-drag-own", "pen-100-own"));
    std::fflush(stdout);
}

int RunBenchmarks() {
    GdiplusSession gdiplus;
    if (!gdiplus.ok() || !RegisterOverlayClass(::GetModuleHandleW(nullptr), kCanvasClass)) {
        std::printf("GDI+ or the window class failed\n");
        return 1;
    }
    Settings settings;
    InkDocument document;
    TimedCanvas canvas(settings, document);
    if (!canvas.Create(0, 0, 100, 100, kCanvasClass)) {
        std::printf("canvas window failed\n");
        return 1;
    }
    canvas.SetBounds(0, 0, kScreenW, kScreenH);
    canvas.Show(true);
    std::printf("Canvas %dx%d, pen width %.2f px, eraser %.2f px; frame = %.1f ms\n",
                canvas.Width(), canvas.Height(), canvas.PenWidth(), canvas.EraserSize(), kFrameMs);
    BenchMemory(canvas);
    BenchEmptyPush(canvas);
    BenchPenPoint(canvas, settings);
    BenchFigureDrag(canvas, settings);
    BenchFillCosts();
    BenchPenPointOnLargeCanvas(canvas, settings);
    BenchLaserFade(canvas, settings);
    BenchPointerDown(canvas);
    BenchEraserHover(canvas);
    BenchTwoFingers(canvas);
    BenchPressurePoint(canvas);
    BenchTenFingers(canvas, settings);
    BenchEraseStep(canvas);
    BenchDetection(canvas);
    BenchRestoredPage(canvas, document);
    PrintRatios();
    return 0;
}

}  // namespace
}  // namespace tpt

int wmain(int argc, wchar_t** argv) {
    // Any other arguments fall through to the full run. StartWindowHelpers launches this same
    // program with exactly these two arguments.
    if (argc == 3 && std::wcscmp(argv[1], L"--windows") == 0) {
        // _wtoi gives 0 for text that is not a number, and the maximum turns that or a negative
        // count into one window.
        return tpt::RunWindowHelper(std::max(1, _wtoi(argv[2])));
    }
    return tpt::RunBenchmarks();
}
