#include "tool/annotations/AnnotationKeeper.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "common/Paint.h"

namespace tpt {

namespace {

ShowMinute Now() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return ShowMinute{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
}

}  // namespace

int AnnotationKeeper::PositionOf(PageKey page) const {
    if (positionOf)
        return positionOf(page);
    return page.kind == PageKind::Position ? page.value : 0;
}

int AnnotationKeeper::NumberOf(PageKey page) const {
    if (page.kind == PageKind::Board)
        return page.value > 0 ? -page.value : 0;
    return PositionOf(page);
}

InkSignature AnnotationKeeper::Signature(PageKey page) const {
    InkSignature signature;
    const StrokeList* list = ink.Strokes(page);
    if (!list)
        return signature;
    for (const PageStroke& entry : *list) {
        ++signature.strokes;
        signature.points += entry.stroke.Points().size();
        signature.serials = (signature.serials * 0x100000001B3ull) ^ entry.serial;
    }
    return signature;
}

void AnnotationKeeper::NoticePageChange() {
    restoredUnshown.erase(canvas.ShownPage());
    const int shown = PositionOf(canvas.ShownPage());
    if (shown != lastPage) {
        lastPage = shown;
        // A turn the tool did not make itself was made before anyone here knew.
        writer.PageTurned(!toolTurned);
    }
    toolTurned = false;
    // A picture lost to a turn (or a late turn that dropped a page's only
    // slide) is taken again when its page is next shown.
    for (const SlideReport& report : writer.TakeSlideReports()) {
        switch (report.outcome) {
            case SlideOutcome::Kept:
                plan.SlideKept(report.page);
                break;
            case SlideOutcome::Overtaken:
                plan.ForgetTaken(report.page);
                break;
            case SlideOutcome::Failed:
                plan.SlideFailed(report.page);
                break;
            case SlideOutcome::GivenUp:
                plan.SlideGivenUp(report.page);
                break;
        }
    }
}

void AnnotationKeeper::Check(HWND showWindow) {
    if (!enabled || !showWindow)
        return;
    NoticePageChange();
    if (lastPage > 0 && plan.Check(lastPage, Signature(canvas.ShownPage())))
        TakeSlide(showWindow, false);
    // Written as they rest, so that the show's end has little left to write.
    WritePages(true);
}

void AnnotationKeeper::TakeSlide(HWND showWindow, bool beforeTurn) {
    placements[lastPage] = Placement{canvas.Width(), canvas.Height(), canvas.Mapping()};
    writer.TakeSlide(showWindow, lastPage, beforeTurn);
}

void AnnotationKeeper::InkRests(HWND showWindow) {
    if (!enabled || !showWindow)
        return;
    NoticePageChange();
    if (lastPage > 0 && plan.InkRests(lastPage, Signature(canvas.ShownPage())))
        TakeSlide(showWindow, false);
}

void AnnotationKeeper::BeforePageTurn(HWND showWindow) {
    if (!enabled || !showWindow)
        return;
    NoticePageChange();
    // Asked for before the key goes out: the show needs at least a frame to
    // draw the next slide, and the writer's thread is waiting for work.
    if (lastPage > 0 && plan.BeforeTurn(lastPage, Signature(canvas.ShownPage())))
        TakeSlide(showWindow, true);
    writer.PageTurned(false);
    toolTurned = true;  // the page change the next check sees is this one
}

std::optional<PageInk> AnnotationKeeper::RenderInk(PageKey page, int number) {
    StrokeList* list = ink.Strokes(page);
    if (!list || list->empty())
        return std::nullopt;
    // Drawn as the canvas showed the slide when its picture was taken, else as it
    // shows it now.
    Placement placement{canvas.Width(), canvas.Height(), canvas.Mapping()};
    const bool board = page.kind == PageKind::Board;
    if (board) {
        // The board is as large as the canvas, its ink drawn over the whole of it.
        placement.mapping = MappingForSlide(SlideRectInWindow(
            0, static_cast<float>(placement.width), static_cast<float>(placement.height)));
    } else if (auto taken = placements.find(number); taken != placements.end()) {
        placement = taken->second;
    }
    if (placement.width <= 0 || placement.height <= 0)
        return std::nullopt;
    InkRect bounds;
    for (const PageStroke& entry : *list)
        bounds = Union(bounds, entry.stroke.Bounds());
    const InkRect b = placement.mapping.ToCanvas(bounds);
    // Anti-aliasing reaches a little past the outline.
    PageInk result;
    result.page = number;
    if (board) {
        result.board = boardLook;
        result.fileName = BoardFileName(page.value);
    }
    result.canvasWidth = placement.width;
    result.canvasHeight = placement.height;
    result.area =
        RECT{std::max(0L, static_cast<LONG>(std::floor(b.x)) - 3),
             std::max(0L, static_cast<LONG>(std::floor(b.y)) - 3),
             std::min<LONG>(result.canvasWidth, static_cast<LONG>(std::ceil(b.x + b.w)) + 3),
             std::min<LONG>(result.canvasHeight, static_cast<LONG>(std::ceil(b.y + b.h)) + 3)};
    const int width = result.area.right - result.area.left;
    const int height = result.area.bottom - result.area.top;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    result.pixels.width = width;
    result.pixels.height = height;
    result.pixels.argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(result.pixels.argb.data()));
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return std::nullopt;
    {
        Gdiplus::Graphics graphics(&bitmap);
        // As the canvas paints its window.
        SetUpCanvasDrawing(graphics);
        graphics.TranslateTransform(static_cast<float>(-result.area.left),
                                    static_cast<float>(-result.area.top));
        DrawStrokes(graphics, *list, 0, list->size(), result.area, placement.mapping);
        graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    return result;
}

std::map<int, PageKey> AnnotationKeeper::NumberedInkedPages() const {
    std::map<int, PageKey> keys;
    for (PageKey key : ink.InkedPages()) {
        if (restoredUnshown.count(key))
            continue;  // no picture of its slide was taken in this show
        const int number = NumberOf(key);
        if (number != 0)  // else a slide that is not in this show, or a screen of the program's
            keys[number] = key;
    }
    return keys;
}

void AnnotationKeeper::WritePages(bool resting) {
    if (!enabled)
        return;
    // A restored page drawn on (or erased) since is this show's.
    std::erase_if(restoredUnshown,
                  [this](const auto& entry) { return Signature(entry.first) != entry.second; });
    const std::map<int, PageKey> keys = NumberedInkedPages();
    std::map<int, InkSignature> pages;
    for (const auto& [number, key] : keys)
        pages[number] = Signature(key);
    // One folder a show, named as the first write found it: a presentation
    // saved under another name meanwhile does not split its pictures.
    auto folder = [this] {
        if (!folderName)
            folderName = FolderName();
        return *folderName;
    };
    for (int page : plan.WrittenWithoutInk(pages))
        writer.Remove(folder(), page < 0 ? BoardFileName(-page) : PageFileName(page));
    const std::vector<int> toWrite =
        resting ? plan.RestingPagesToWrite(pages, NumberOf(canvas.ShownPage()))
                : plan.PagesToWrite(pages);
    std::vector<PageInk> inks;
    for (int page : toWrite) {
        try {
            if (std::optional<PageInk> rendered = RenderInk(keys.at(page), page))
                inks.push_back(std::move(*rendered));
        } catch (const std::bad_alloc&) {
            plan.ForgetWritten(page);  // tried again with the next write
        }
    }
    if (!inks.empty())
        writer.Write(folder(), std::move(inks));
}

std::wstring AnnotationKeeper::FolderName() const {
    return folderName ? *folderName : ShowFolderName(started ? *started : Now(), presentationName);
}

void AnnotationKeeper::ShowStarting() {
    WritePages(false);
    writer.ForgetSlides();
    plan.Reset();
    placements.clear();
    restoredUnshown.clear();
    started = Now();
    folderName.reset();
    presentationName.clear();
    lastPage = 0;
    failureNoticed = false;
}

void AnnotationKeeper::ShowEnded() {
    WritePages(false);
    writer.RetryFailedWrites();
}

void AnnotationKeeper::InkCarried(const SlideMapping& from, const SlideMapping& to) {
    if (!(from.scale > 0))
        return;
    // A slide taken with mapping p drew unit u at p(u); the unit is now
    // to.ToSlide(from.ToCanvas(u)), so p' = p after from's inverse after to.
    for (auto& [number, placement] : placements) {
        SlideMapping& p = placement.mapping;
        const float k = p.scale / from.scale;
        p = SlideMapping{p.left + (to.left - from.left) * k, p.top + (to.top - from.top) * k,
                         to.scale * k};
    }
}

void AnnotationKeeper::PagesRestored(const std::vector<PageKey>& pages) {
    for (PageKey page : pages)
        restoredUnshown[page] = Signature(page);
    restoredUnshown.erase(canvas.ShownPage());
}

void AnnotationKeeper::OnWriteFailed() {
    // The writer holds the failed pages, composed, and tries them again itself.
    const WriteFailure failure = writer.TakeFailure();
    if (failure.pages.empty())
        return;
    if (failureNoticed || !onFailureNotice)
        return;
    failureNoticed = true;
    const std::wstring why =
        failure.error == ERROR_FILENAME_EXCED_RANGE ? L"：“图片”文件夹里的路径太长" : L"";
    onFailureNotice(L"批注页面的图片没能保存到“图片”文件夹" + why + L"（错误码 " +
                    std::to_wstring(failure.error) +
                    L"）。图片先留在内存里，稍后会自动再试；到退出程序时仍保存不了的就会丢失。");
}

}  // namespace tpt
