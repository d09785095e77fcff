/*
 * Owns the gesture of each pointer that is down, keyed by pointer, and answers questions about
 * them as a group. Put adds one, Release and Take remove one, and CancelAll empties the map. The
 * remaining calls go through whatever is still held.
 */
#include "tool/ink/gestures/PointerGestures.h"

#include <algorithm>
#include <utility>

namespace tpt {

Gesture* PointerGestures::Find(PointerKey key) {
    auto it = gestures.find(key);
    return it != gestures.end() ? it->second.get() : nullptr;
}

// The reference is valid until this key is taken, replaced or cancelled.
Gesture& PointerGestures::Put(PointerKey key, std::unique_ptr<Gesture> gesture) {
    std::unique_ptr<Gesture>& slot = gestures[key];
    if (slot)
        slot->Cancel();  // its release never came
    slot = std::move(gesture);
    return *slot;
}

std::unique_ptr<Gesture> PointerGestures::Take(PointerKey key) {
    auto it = gestures.find(key);
    if (it == gestures.end())
        return nullptr;
    // Ownership moves out before the erase, which would otherwise destroy the gesture.
    std::unique_ptr<Gesture> gesture = std::move(it->second);
    gestures.erase(it);
    return gesture;
}

PointerGestures::Released PointerGestures::Release(const PointerEvent& event, bool eraserTool) {
    // Taken out before anything is asked, so that the answers below count only the other pointers.
    const std::unique_ptr<Gesture> gesture = Take(event.key);
    const bool wasErasing = gesture && gesture->Erases();
    if (gesture)
        gesture->Release(event);
    Released released;
    released.wasDown = gesture != nullptr;
    // With a pen chosen and two palms erasing, the first lift leaves this false and the second
    // makes it true, even if a third pointer still draws.
    released.dragEnds = (eraserTool && Empty()) || (wasErasing && !AnyErases());
    released.allUp = gesture && Empty();
    // Also true when no pointer is left.
    released.noneFilled = std::none_of(gestures.begin(), gestures.end(), [](const auto& entry) {
        return entry.second->FilledSerial() != 0;
    });
    return released;
}

bool PointerGestures::CancelAll() {
    const bool any = !gestures.empty();
    for (auto& entry : gestures)
        entry.second->Cancel();
    gestures.clear();
    return any;
}

bool PointerGestures::Erases(PointerKey key) const {
    auto it = gestures.find(key);
    return it != gestures.end() && it->second->Erases();
}

bool PointerGestures::AnyErases() const noexcept {
    return std::any_of(gestures.begin(), gestures.end(),
                       [](const auto& entry) { return entry.second->Erases(); });
}

uint64_t PointerGestures::Serial(PointerKey key) const {
    auto it = gestures.find(key);
    return it != gestures.end() ? it->second->Serial() : 0;
}

bool PointerGestures::Drawing(uint64_t serial) const noexcept {
    // Meant for a nonzero serial: gestures without a page stroke report 0 and would match it.
    return std::any_of(gestures.begin(), gestures.end(),
                       [serial](const auto& entry) { return entry.second->Serial() == serial; });
}

std::vector<uint64_t> PointerGestures::Filled() const {
    std::vector<uint64_t> filled;
    for (const auto& entry : gestures) {
        if (const uint64_t serial = entry.second->FilledSerial())
            filled.push_back(serial);
    }
    return filled;
}

void PointerGestures::ForgetStrokes() noexcept {
    for (auto& entry : gestures)
        entry.second->ForgetStroke();
}

void PointerGestures::MappingChanged() noexcept {
    for (auto& entry : gestures)
        entry.second->MappingChanged();
}

std::optional<uint64_t> PointerGestures::NextDue() const {
    std::optional<uint64_t> due;
    for (const auto& entry : gestures) {
        // The fallback lets the first time found win: 900 then 400 gives 400, and no times give
        // nullopt.
        if (const std::optional<uint64_t> at = entry.second->DueAt())
            due = std::min(due.value_or(UINT64_MAX), *at);
    }
    return due;
}

void PointerGestures::RunDue(uint64_t now) {
    // Keys are collected first, since removing an entry during the loop could invalidate its
    // iterator.
    std::vector<PointerKey> due;
    for (const auto& [key, gesture] : gestures) {
        const std::optional<uint64_t> at = gesture->DueAt();
        if (at && *at <= now)
            due.push_back(key);
    }
    // Looked up again: the work of one may end another.
    for (PointerKey key : due) {
        if (Gesture* gesture = Find(key))
            gesture->Due(now);
    }
}

}  // namespace tpt
