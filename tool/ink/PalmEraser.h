#pragma once
// The palm that erases, as a classroom panel's users expect it: in pen mode a
// touch contact whose area reaches the palm threshold soon after it came down
// becomes an eraser as large as the contact, for the rest of that contact.
// Contacts much longer than wide (a sleeve's edge, the strips some infrared
// frames report) never count as a palm; a long one draws nothing at all. While a
// palm erases, other contacts coming down within its reach (the rest of the hand,
// the bits an infrared frame reports as the hand lifts) draw nothing; the pen is
// back when every contact of the erase has lifted. Sizes in canvas pixels, time in
// milliseconds of the canvas's clock; no window.

#include "tool/ink/InkGeometry.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tpt {

// The palm threshold in square canvas pixels: about 25 cm² of the display, from its
// physical size (millimetres, as GetDeviceCaps HORZSIZE/VERTSIZE give them) and its
// size in the program's pixels. Where the physical size is missing or cannot be
// right, 100x100 device-independent pixels (the program's own pixels).
float PalmAreaThreshold(int widthMm, int heightMm, int widthPx, int heightPx) noexcept;

class PalmEraser {
  public:
    // A contact is a palm only if it reaches the threshold this soon after its down.
    static constexpr uint64_t kRecognitionMs = 150;
    // Longer than this many times its width: a sleeve's edge or a strip, never a palm.
    static constexpr float kMaxAspect = 3.5f;
    static constexpr float kDefaultThreshold = 100.0f * 100.0f;
    // Other contacts within this many palm sides of a palm belong to its hand.
    static constexpr float kReachSides = 3.0f;

    // What the canvas does with the contact of the event.
    enum class Action : uint8_t {
        Draw,        // as any finger
        StartErase,  // it became a palm now: take back what it drew, erase from here
        Erase,       // a palm: erase here with EraserSide()
        Mute,        // it draws nothing from now: take back what it drew
        Nothing,     // muted: no ink
    };

    void SetThreshold(float areaPixels) noexcept;
    float Threshold() const noexcept { return threshold; }
    // width, height: the contact's extent (0 when not reported), canvas pixels.
    Action Down(uint32_t id, InkPoint at, float width, float height, uint64_t now);
    Action Move(uint32_t id, InkPoint at, float width, float height, uint64_t now);
    // The contact lifted, went missing for the lost-contact time or was ended.
    void Up(uint32_t id);
    // Every contact forgotten (the tool or the page changed).
    void Reset() noexcept;

    // The side of the square eraser of the palm of the last StartErase or Erase.
    float EraserSide() const noexcept { return side; }
    // Other contacts that the last event muted: what they drew is to be taken back.
    const std::vector<uint32_t>& AlsoMuted() const noexcept { return alsoMuted; }
    // A palm erase holds the panel: some contact of it is down.
    bool Erasing() const noexcept { return members > 0; }

  private:
    enum class Role : uint8_t { Undecided, Finger, Palm, Muted, Sleeve };
    enum class Shape : uint8_t { Finger, Palm, Sleeve };
    struct Contact {
        Role role = Role::Undecided;
        uint64_t down = 0;
        InkPoint at;
        float side = 0;  // palms: the eraser's side
    };

    Shape ShapeOf(float width, float height) const noexcept;
    bool WithinReach(InkPoint at) const noexcept;
    Action BecomePalm(uint32_t id, Contact& contact, float width, float height);
    void Join(Contact& contact, Role role) noexcept;

    float threshold = kDefaultThreshold;
    std::map<uint32_t, Contact> contacts;
    int members = 0;  // contacts of the erase that are down
    InkPoint centre;  // where the erase's palm was last
    float side = 0;
    std::vector<uint32_t> alsoMuted;
};

}  // namespace tpt
