#pragma once
// A presentation's ink as it is kept on disk between shows: plain records,
// free of windows and of the canvas's stroke objects. Points are in slide
// units: the slide as shown is kSlideUnitsHigh units high and
// kSlideUnitsHigh * aspect wide, its top-left corner at 0, 0, whatever the
// size of the window it was drawn on.

#include <cstdint>
#include <string>
#include <vector>

namespace tpt {

constexpr float kSlideUnitsHigh = 1080.0f;

// How a kept page is tied to its slide.
enum class SlideBinding : uint8_t {
    SlideId = 1,   // key is the slide's ID, which stays when slides are added or moved
    Position = 2,  // key is the 1-based position in the show (the program gave no ID)
    Board = 3,     // key is the 1-based page of the board shown beside the slides
};

struct KeptPoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const KeptPoint&, const KeptPoint&) = default;
};

struct KeptStroke {
    std::vector<KeptPoint> points;
    // One per point in 0..1 when the stroke was drawn with pressure; empty otherwise.
    std::vector<float> pressures;
    uint32_t color = 0;  // AARRGGBB
    float width = 0;     // slide units
    bool taperStart = false;
    bool taperEnd = false;
    uint8_t profile = 0;  // 0 brush (width follows speed or pressure), 1 uniform
    friend bool operator==(const KeptStroke&, const KeptStroke&) = default;
};

struct KeptPage {
    SlideBinding binding = SlideBinding::Position;
    int32_t key = 0;
    std::vector<KeptStroke> strokes;  // drawing order, oldest first
    friend bool operator==(const KeptPage&, const KeptPage&) = default;
};

struct KeptInk {
    std::wstring fullName;  // the presentation's FullName; empty when not known
    std::wstring title;     // its Name
    int32_t slideCount = 0;
    float aspect = 0;          // slide width / height; 0 when not known
    int32_t lastPosition = 0;  // where the last show was when it ended (0: not known)
    int32_t lastSlideId = 0;   // the slide shown then (0: not known)
    uint64_t savedAt = 0;      // FILETIME of the save (UTC)
    std::vector<KeptPage> pages;
    friend bool operator==(const KeptInk&, const KeptInk&) = default;
};

}  // namespace tpt
