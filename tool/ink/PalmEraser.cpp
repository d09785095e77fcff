#include "tool/ink/PalmEraser.h"

#include <algorithm>
#include <cmath>

namespace tpt {

namespace {

constexpr float kPalmSquareMm = 2500.0f;  // 25 cm²
// Displays are between a few and some forty pixels per millimetre; a size outside
// that, or one whose two directions disagree, is not the display's (an EDID that
// gives centimetres or the aspect ratio, a projector).
constexpr float kMinPixelsPerMm = 1.0f;
constexpr float kMaxPixelsPerMm = 40.0f;
constexpr float kMaxDensityMismatch = 1.25f;
// A palm's eraser shrinks at most this much per sample, so that a hand lifting (its
// contact reported ever smaller) does not make it jump.
constexpr float kShrinkPerSample = 0.85f;

float Distance(InkPoint a, InkPoint b) noexcept {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

float PalmAreaThreshold(int widthMm, int heightMm, int widthPx, int heightPx) noexcept {
    if (widthMm <= 0 || heightMm <= 0 || widthPx <= 0 || heightPx <= 0)
        return PalmEraser::kDefaultThreshold;
    const float dx = static_cast<float>(widthPx) / static_cast<float>(widthMm);
    const float dy = static_cast<float>(heightPx) / static_cast<float>(heightMm);
    if (dx < kMinPixelsPerMm || dx > kMaxPixelsPerMm || dy < kMinPixelsPerMm ||
        dy > kMaxPixelsPerMm || std::max(dx, dy) > kMaxDensityMismatch * std::min(dx, dy)) {
        return PalmEraser::kDefaultThreshold;
    }
    return kPalmSquareMm * dx * dy;
}

void PalmEraser::SetThreshold(float areaPixels) noexcept {
    threshold = areaPixels > 0 ? areaPixels : kDefaultThreshold;
}

PalmEraser::Shape PalmEraser::ShapeOf(float width, float height) const noexcept {
    if (width <= 0 || height <= 0)
        return Shape::Finger;
    const float longer = std::max(width, height), shorter = std::min(width, height);
    if (longer > kMaxAspect * shorter) {
        // A strip as large as a palm across is a sleeve; a small one is a finger as
        // some infrared frames report it.
        return longer >= std::sqrt(threshold) ? Shape::Sleeve : Shape::Finger;
    }
    return width * height >= threshold ? Shape::Palm : Shape::Finger;
}

bool PalmEraser::WithinReach(InkPoint at) const noexcept {
    return members > 0 && Distance(at, centre) <= kReachSides * std::sqrt(threshold);
}

void PalmEraser::Join(Contact& contact, Role role) noexcept {
    if (contact.role != Role::Palm && contact.role != Role::Muted)
        ++members;
    contact.role = role;
}

PalmEraser::Action PalmEraser::BecomePalm(uint32_t id, Contact& contact, float width,
                                          float height) {
    Join(contact, Role::Palm);
    contact.side = std::sqrt(width * height);
    side = contact.side;
    centre = contact.at;
    // Fingers of the same hand that came down with it and are still being told
    // apart drew by mistake.
    for (auto& [otherId, other] : contacts) {
        if (otherId != id && other.role == Role::Undecided && WithinReach(other.at)) {
            Join(other, Role::Muted);
            alsoMuted.push_back(otherId);
        }
    }
    return Action::StartErase;
}

PalmEraser::Action PalmEraser::Down(uint32_t id, InkPoint at, float width, float height,
                                    uint64_t now) {
    alsoMuted.clear();
    Up(id);  // a contact identifier the system reuses starts afresh
    Contact& contact = contacts[id];
    contact.down = now;
    contact.at = at;
    if (WithinReach(at)) {
        Join(contact, Role::Muted);
        return Action::Nothing;
    }
    switch (ShapeOf(width, height)) {
        case Shape::Palm:
            BecomePalm(id, contact, width, height);
            return Action::StartErase;
        case Shape::Sleeve:
            contact.role = Role::Sleeve;
            return Action::Nothing;
        case Shape::Finger:
            break;
    }
    return Action::Draw;
}

PalmEraser::Action PalmEraser::Move(uint32_t id, InkPoint at, float width, float height,
                                    uint64_t now) {
    alsoMuted.clear();
    auto it = contacts.find(id);
    if (it == contacts.end())
        return Action::Draw;
    Contact& contact = it->second;
    contact.at = at;
    switch (contact.role) {
        case Role::Palm:
            if (width > 0 && height > 0)
                contact.side = std::max(std::sqrt(width * height), kShrinkPerSample * contact.side);
            side = contact.side;
            centre = at;
            return Action::Erase;
        case Role::Muted:
        case Role::Sleeve:
            return Action::Nothing;
        case Role::Finger:
            return Action::Draw;
        case Role::Undecided:
            break;
    }
    if (now - contact.down > kRecognitionMs) {
        contact.role = Role::Finger;
        return Action::Draw;
    }
    switch (ShapeOf(width, height)) {
        case Shape::Palm:
            return BecomePalm(id, contact, width, height);
        case Shape::Sleeve:
            contact.role = Role::Sleeve;
            return Action::Mute;
        case Shape::Finger:
            break;
    }
    return Action::Draw;
}

void PalmEraser::Up(uint32_t id) {
    auto it = contacts.find(id);
    if (it == contacts.end())
        return;
    if (it->second.role == Role::Palm || it->second.role == Role::Muted)
        --members;
    contacts.erase(it);
}

void PalmEraser::Reset() noexcept {
    contacts.clear();
    members = 0;
    side = 0;
    alsoMuted.clear();
}

}  // namespace tpt
