// Figures for the kept-ink files: a presentation of 100 pages of 100 strokes
// (about 50 points each, every third with pressures) saved and loaded through
// the store's thread, as the tool does it at a show's end and start. Prints
// median and 99th percentile of each cost and the file's size. No pass or fail.
//
// "Save to written" ends when a Load given right after the Save is called back:
// the store runs its jobs in order, so the write (and the folder's retention
// check that follows every save) is done then; that Load asks for a file that
// does not exist, which costs one failed open.

#include "support/TestPaths.h"
#include "tool/inkstore/KeptInkFiles.h"
#include "tool/inkstore/KeptInkFormat.h"
#include "tool/inkstore/KeptInkStore.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tpt {
namespace {

constexpr int kPages = 100;
constexpr int kStrokes = 100;
constexpr int kSamples = 200;
constexpr int kWarmUp = 3;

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

// Nearest rank.
double Percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

void Report(const char* what, const std::vector<double>& samples) {
    std::printf("  %-58s median %8.3f ms  p99 %8.3f ms  n=%zu\n", what, Percentile(samples, 50),
                Percentile(samples, 99), samples.size());
    std::fflush(stdout);
}

KeptInk BigInk() {
    KeptInk ink;
    ink.fullName = L"C:\\Users\\presenter\\Documents\\年终总结.pptx";
    ink.title = L"年终总结.pptx";
    ink.slideCount = kPages;
    ink.aspect = 16.0f / 9.0f;
    ink.lastPosition = 37;
    ink.lastSlideId = 293;
    ink.savedAt = 134000000000000000ull;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int p = 0; p < kPages; ++p) {
        KeptPage page{SlideBinding::SlideId, 256 + p, {}};
        for (int s = 0; s < kStrokes; ++s) {
            KeptStroke stroke;
            const int points = 30 + static_cast<int>(next() % 41);  // 30..70, about 50
            float x = static_cast<float>(next() % 1800), y = static_cast<float>(next() % 1000);
            for (int i = 0; i < points; ++i) {
                x += static_cast<float>(next() % 9) - 4.0f;
                y += static_cast<float>(next() % 9) - 4.0f;
                stroke.points.push_back({x, y});
                if (s % 3 == 0)
                    stroke.pressures.push_back(static_cast<float>(next() % 1000) / 1000.0f);
            }
            stroke.color = 0xFF000000u | (next() & 0xFFFFFFu);
            stroke.width = 4.0f + static_cast<float>(s % 4);
            stroke.taperStart = stroke.taperEnd = s % 3 == 0;
            stroke.profile = static_cast<uint8_t>(s % 5 == 0);
            page.strokes.push_back(std::move(stroke));
        }
        ink.pages.push_back(std::move(page));
    }
    return ink;
}

// The time a callback of the store's thread ran, waited for on this one.
class Mark {
  public:
    std::function<void(KeptInkLoaded)> Done(bool* loaded = nullptr) {
        return [this, loaded](KeptInkLoaded found) {
            const double now = NowMs();
            std::lock_guard<std::mutex> guard(lock_);
            at_ = now;
            if (loaded)
                *loaded = found.ink.has_value();
            changed_.notify_all();
        };
    }
    // The time it ran; a negative value when it did not within 60 s.
    double Wait() {
        std::unique_lock<std::mutex> guard(lock_);
        if (!changed_.wait_for(guard, std::chrono::seconds(60), [this] { return at_ >= 0; }))
            return -1;
        return std::exchange(at_, -1.0);
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    double at_ = -1;
};

int Run() {
    test::TempFolder folder(L"tpt-inkstore-bench");
    if (folder.Path().empty()) {
        std::printf("no scratch folder\n");
        return 1;
    }
    const KeptInk ink = BigInk();
    size_t points = 0, pressured = 0;
    for (const KeptPage& page : ink.pages) {
        for (const KeptStroke& stroke : page.strokes) {
            points += stroke.points.size();
            pressured += stroke.pressures.empty() ? 0 : 1;
        }
    }
    const std::wstring name = KeptInkFileName(ink.fullName, ink.title, ink.slideCount);
    const std::wstring missing = L"absent 0000000000000000.tptink";

    std::vector<double> encode, decode;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kSamples / 4; ++i) {
        const double start = NowMs();
        bytes = EncodeKeptInk(ink);
        encode.push_back(NowMs() - start);
        const double middle = NowMs();
        const bool ok = DecodeKeptInk(bytes).has_value();
        decode.push_back(NowMs() - middle);
        if (!ok) {
            std::printf("  !! the encoded document does not decode\n");
            return 1;
        }
    }
    std::printf(
        "Kept ink: %d pages x %d strokes, %zu points (%.1f per stroke), %zu strokes with "
        "pressures\n",
        kPages, kStrokes, points, static_cast<double>(points) / (kPages * kStrokes), pressured);
    std::printf("  file size %zu bytes (%.2f MiB, %.1f bytes per point)\n", bytes.size(),
                static_cast<double>(bytes.size()) / (1 << 20),
                static_cast<double>(bytes.size()) / static_cast<double>(points));

    KeptInkStore store(folder.Path());
    bool failed = false;
    store.onSaveFailed = [&failed](DWORD error, const std::wstring&) {
        failed = true;
        std::printf("  !! save failed: error %lu\n", static_cast<unsigned long>(error));
    };
    store.Start();
    Mark mark;
    std::vector<double> save, load;
    for (int i = 0; i < kWarmUp + kSamples; ++i) {
        KeptInk copy = ink;  // the caller's copy, made before the clock starts
        const double start = NowMs();
        store.Save(name, std::move(copy));
        store.Load(missing, mark.Done());
        const double written = mark.Wait();
        if (written < 0 || failed) {
            std::printf("  !! the store did not save\n");
            return 1;
        }
        if (i >= kWarmUp)
            save.push_back(written - start);
    }
    for (int i = 0; i < kWarmUp + kSamples; ++i) {
        bool loaded = false;
        const double start = NowMs();
        store.Load(name, mark.Done(&loaded));
        const double done = mark.Wait();
        if (done < 0 || !loaded) {
            std::printf("  !! the store did not load the file\n");
            return 1;
        }
        if (i >= kWarmUp)
            load.push_back(done - start);
    }
    store.Stop();
    std::printf("Through the store's thread, as the tool saves and loads:\n");
    Report("encode+write (Save to written)", save);
    Report("read+decode (Load to done)", load);
    std::printf("For comparison, on the calling thread:\n");
    Report("encode alone", encode);
    Report("decode alone", decode);
    return 0;
}

}  // namespace
}  // namespace tpt

int main() {
    return tpt::Run();
}
