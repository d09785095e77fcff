/*
 * Answers the window's questions from fixed rectangles and a status record, without drawing or
 * keeping state: which button lies under a point, what to repaint for it, and which texts and bar
 * width a status turns into. The mouse handlers pass HitAt's code on to HitInvalidateRect;
 * DrawUpdater asks for the rest with its snapshot.
 */
#include "updater/UpdaterLayout.h"

#include "common/StrUtil.h"

namespace tpt {

int HitAt(int x, int y, UpdatePhase phase) noexcept {
    if (RectContains(kCloseBoxRect, x, y))
        return HitClose;
    if (RectContains(kPrimaryButtonRect, x, y))
        return HitPrimary;
    // The skip button is drawn only while the user is asked; in other phases its place hits
    // nothing.
    if (RectContains(kSkipButtonRect, x, y) && phase == UpdatePhase::Asking)
        return HitSkip;
    return HitNone;
}

RECT HitInvalidateRect(int code) noexcept {
    RECT r{0, 0, 0, 0};
    switch (code) {
        case HitClose:
            r = kCloseBoxRect;
            break;
        case HitPrimary:
            r = kPrimaryButtonRect;
            break;
        case HitSkip:
            r = kSkipButtonRect;
            break;
        default:
            return r;
    }
    return RECT{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
}

std::wstring FormatSize(uint64_t bytes) {
    // Kilobytes round up: 1 byte shows as 1 KB, 1025 bytes as 2 KB, and only 0 bytes as 0 KB.
    if (bytes < 1048576ULL) {
        return FormatW(L"%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    }
    return FormatW(L"%.1f MB", static_cast<double>(bytes) / 1048576.0);
}

int ProgressFillWidth(const UpdateStatus& status) noexcept {
    switch (status.phase) {
        case UpdatePhase::Downloading: {
            if (status.total == 0)
                return kUnknownSizeFill;
            double fraction =
                static_cast<double>(status.received) / static_cast<double>(status.total);
            if (!(fraction > 0))
                return 0;
            // A quarter received gives 0.25 * 392 = 98 pixels; less than one whole pixel truncates
            // to 0, so no bar is drawn.
            int w = static_cast<int>(fraction * kProgressTrackWidth);
            return w >= 1 ? w : 0;
        }
        case UpdatePhase::UpToDate:
        case UpdatePhase::Working:
        case UpdatePhase::Finished:
            return kProgressTrackWidth;
        default:
            return 0;
    }
}

std::wstring StatusLineText(const UpdateStatus& status) {
    if (status.phase == UpdatePhase::Downloading && status.total > 0) {
        return L"正在下载… " + FormatSize(status.received) + L" / " + FormatSize(status.total);
    }
    return status.message;
}

std::wstring InstalledVersionText(const UpdateStatus& status) {
    return status.localRecorded ? VersionToText(status.current) : L"未记录（按 0.0.0 算）";
}

std::wstring AvailableVersionText(const UpdateStatus& status) {
    return status.latest.valid ? VersionToText(status.latest) : L"—";
}

}  // namespace tpt
