#pragma once
// Documents and files the kept-ink tests share.

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Log.h"
#include "support/TestPaths.h"
#include "tool/inkstore/KeptInk.h"

namespace tpt::test {

// pages x strokes strokes of `points` points each; every third stroke has
// pressures, the first page is tied by slide ID, the others by position.
inline KeptInk SampleInk(int pages = 3, int strokes = 4, int points = 5) {
    KeptInk ink;
    ink.fullName = L"C:\\Talks\\年终总结 \U0001F4CA.pptx";
    ink.title = L"年终总结 \U0001F4CA.pptx";
    ink.slideCount = pages + 7;
    ink.aspect = 16.0f / 9.0f;
    ink.lastPosition = 2;
    ink.lastSlideId = 259;
    ink.savedAt = 133500000000000000ull;
    for (int p = 0; p < pages; ++p) {
        KeptPage page;
        page.binding = p == 0 ? SlideBinding::SlideId : SlideBinding::Position;
        page.key = p == 0 ? 256 + p : p + 1;
        for (int s = 0; s < strokes; ++s) {
            KeptStroke stroke;
            for (int i = 0; i < points; ++i) {
                const float t = static_cast<float>(i);
                stroke.points.push_back(
                    {10.5f + 3.25f * t + static_cast<float>(s), 1079.75f - 2.5f * t - 0.125f * p});
                if (s % 3 == 0)
                    stroke.pressures.push_back(std::fmod(0.1f * t + 0.05f * s, 1.0f));
            }
            stroke.color = 0xFF000000u | static_cast<uint32_t>(0x102030 * (s + 1) + p);
            stroke.width = 2.5f + static_cast<float>(s);
            stroke.taperStart = s % 2 == 0;
            stroke.taperEnd = s % 4 == 1;
            stroke.profile = static_cast<uint8_t>(s % 2);
            page.strokes.push_back(std::move(stroke));
        }
        ink.pages.push_back(std::move(page));
    }
    return ink;
}

inline std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<uint8_t> FileBytes(const std::wstring& path) {
    const std::string text = ReadFileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The process's log written to a file of the test's own for one scope.
class CapturedLog {
  public:
    CapturedLog() : folder_(L"tpt-inklog"), path_(folder_.Child(L"log.txt")) {
        Log::OpenAt(path_, kLogLimitBytes);
    }
    ~CapturedLog() { Log::OpenAt(L"", 0); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    // What the log's thread has written by now.
    std::vector<std::string> Lines() const {
        Log::Flush(10000);
        return ReadFileLines(path_);
    }

  private:
    TempFolder folder_;
    std::wstring path_;
};

}  // namespace tpt::test
