#include "tool/update/PendingUpdate.h"

namespace tpt {

PendingUpdate& PendingUpdate::Instance() {
    // Deliberately leaked: a detached check thread may outlive static destruction.
    static PendingUpdate* const instance = new PendingUpdate();
    return *instance;
}

void PendingUpdate::Set(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(updateLock);
    pendingUpdateText = text;
}

std::wstring PendingUpdate::Get() {
    std::lock_guard<std::mutex> lock(updateLock);
    return pendingUpdateText;
}

}  // namespace tpt
