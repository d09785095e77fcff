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

InkSignature AnnotationKeeper::Signature(int page) const {
    InkSignature signature;
    const Canvas::StrokeList* list = canvas.PageStrokes(page);
    if (!list)
        return signature;
    for (const Canvas::PageStroke& entry : *list) {
        ++signature.strokes;
        signature.points += entry.stroke.Points().size();
        signature.serials = (signature.serials * 0x100000001B3ull) ^ entry.serial;
    }
    return signature;
}

void AnnotationKeeper::NoticePageChange() {
    if (canvas.Page() != lastPage) {
        lastPage = canvas.Page();
        // A turn the tool did not make itself was made before anyone here knew.
        writer.PageTurned(!toolTurned);
    }
    toolTurned = false;
    // A late turn may have dropped a page's only slide: it is taken when next shown.
    for (int page : writer.TakeDroppedSlides())
        plan.ForgetTaken(page);
}

void AnnotationKeeper::Check(HWND showWindow) {
    if (!enabled || !showWindow)
        return;
    NoticePageChange();
    if (plan.Check(lastPage, Signature(lastPage)))
        writer.TakeSlide(showWindow, lastPage, false);
}

void AnnotationKeeper::InkRests(HWND showWindow) {
    if (!enabled || !showWindow)
        return;
    NoticePageChange();
    if (plan.InkRests(lastPage, Signature(lastPage)))
        writer.TakeSlide(showWindow, lastPage, false);
}

void AnnotationKeeper::BeforePageTurn(HWND showWindow) {
    if (!enabled || !showWindow)
        return;
    NoticePageChange();
    // Asked for before the key goes out: the show needs at least a frame to
    // draw the next slide, and the writer's thread is waiting for work.
    if (plan.BeforeTurn(lastPage, Signature(lastPage)))
        writer.TakeSlide(showWindow, lastPage, true);
    writer.PageTurned(false);
    toolTurned = true;  // the page change the next check sees is this one
}

std::optional<PageInk> AnnotationKeeper::RenderInk(int page) {
    const Canvas::StrokeList* list = canvas.PageStrokes(page);
    if (!list || list->empty() || canvas.Width() <= 0 || canvas.Height() <= 0)
        return std::nullopt;
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (const Canvas::PageStroke& entry : *list) {
        const InkRect& b = entry.stroke.Bounds();
        left = std::min(left, b.x);
        top = std::min(top, b.y);
        right = std::max(right, b.x + b.w);
        bottom = std::max(bottom, b.y + b.h);
    }
    // Anti-aliasing reaches a little past the outline.
    PageInk ink;
    ink.page = page;
    ink.canvasWidth = canvas.Width();
    ink.canvasHeight = canvas.Height();
    ink.area = RECT{std::max(0L, static_cast<LONG>(std::floor(left)) - 3),
                    std::max(0L, static_cast<LONG>(std::floor(top)) - 3),
                    std::min<LONG>(ink.canvasWidth, static_cast<LONG>(std::ceil(right)) + 3),
                    std::min<LONG>(ink.canvasHeight, static_cast<LONG>(std::ceil(bottom)) + 3)};
    const int width = ink.area.right - ink.area.left;
    const int height = ink.area.bottom - ink.area.top;
    if (width <= 0 || height <= 0)
        return std::nullopt;
    ink.pixels.width = width;
    ink.pixels.height = height;
    ink.pixels.argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(ink.pixels.argb.data()));
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return std::nullopt;
    {
        Gdiplus::Graphics graphics(&bitmap);
        // As the canvas paints its window.
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        graphics.TranslateTransform(static_cast<float>(-ink.area.left),
                                    static_cast<float>(-ink.area.top));
        canvas.DrawPageInk(page, graphics);
        graphics.Flush(Gdiplus::FlushIntentionSync);
    }
    return ink;
}

void AnnotationKeeper::WriteInkedPages() {
    if (!enabled)
        return;
    std::map<int, InkSignature> pages;
    for (int page : canvas.InkedPages())
        pages[page] = Signature(page);
    std::vector<PageInk> inks;
    for (int page : plan.PagesToWrite(pages)) {
        try {
            if (std::optional<PageInk> ink = RenderInk(page))
                inks.push_back(std::move(*ink));
        } catch (const std::bad_alloc&) {
            plan.ForgetWritten(page);  // tried again with the next write
        }
    }
    if (!inks.empty())
        writer.Write(FolderName(), std::move(inks));
}

std::wstring AnnotationKeeper::FolderName() const {
    return ShowFolderName(started ? *started : Now(), presentationName);
}

void AnnotationKeeper::ShowStarting() {
    WriteInkedPages();
    writer.ForgetSlides();
    plan.Reset();
    started = Now();
    presentationName.clear();
    lastPage = 0;
    failureNoticed = false;
}

void AnnotationKeeper::ShowEnded() {
    WriteInkedPages();
}

void AnnotationKeeper::OnWriteFailed() {
    const WriteFailure failure = writer.TakeFailure();
    if (failure.pages.empty())
        return;
    for (int page : failure.pages)
        plan.ForgetWritten(page);
    if (failureNoticed || !onFailureNotice)
        return;
    failureNoticed = true;
    onFailureNotice(L"批注页面的图片没能保存到“图片”文件夹（错误码 " +
                    std::to_wstring(failure.error) + L"）。墨迹仍保留着，下次保存时会再试。");
}

}  // namespace tpt
