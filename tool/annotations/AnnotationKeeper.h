#pragma once
// Keeps the annotated slides of a show as pictures: takes each inked slide's
// picture while it is on the screen (its ink has rested, or the tool is about
// to turn away from it) and hands the pages' ink to the writer's thread as
// the pages rest during the show (turned away from, or left alone a while),
// and what is left when the show ends or its ink is about to be cleared.
// User-interface thread only; what it does there is reading the ink, never
// drawing or writing files, except for rendering a page's ink each time it is
// written.

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tool/annotations/AnnotationNames.h"
#include "tool/annotations/AnnotationWriter.h"
#include "tool/annotations/CapturePlan.h"
#include "tool/ink/Canvas.h"
#include "tool/ink/InkDocument.h"
#include "tool/ink/PageKey.h"
#include "tool/ink/SlideMapping.h"

namespace tpt {

class AnnotationKeeper {
  public:
    AnnotationKeeper(InkDocument& ink, Canvas& canvas, AnnotationWriter& writer) noexcept
        : ink(ink), canvas(canvas), writer(writer) {}
    AnnotationKeeper(const AnnotationKeeper&) = delete;
    AnnotationKeeper& operator=(const AnnotationKeeper&) = delete;

    // A write failed; the text says so. Given once a show, however many
    // pages failed.
    std::function<void(const std::wstring& text)> onFailureNotice;

    // The position in the show of a page's slide, which names its picture; 0 when
    // the slide is not in the show. Unless set, a page's own position.
    std::function<int(PageKey)> positionOf;

    // Off: no slide is taken and nothing is written.
    void SetEnabled(bool on) noexcept { enabled = on; }
    bool Enabled() const noexcept { return enabled; }
    // The presentation's name as its program reports it (with or without
    // the file's extension); empty when it cannot be read.
    void SetPresentationName(std::wstring name) { presentationName = std::move(name); }
    // What the board's pages are drawn over in their pictures.
    void SetBoardLook(const BoardLook& look) noexcept { boardLook = look; }

    // A show was taken up. Call before its ink is cleared: the ink kept until
    // now is written first.
    void ShowStarting();
    // The show is over (or the program ends): the inked pages are written,
    // those of this show (drawn on or shown in it): a page put back from the
    // kept file and never shown has no picture of its slide.
    void ShowEnded();
    // The slides' ink went from the units of one mapping to those of another
    // (the slide's aspect became known): the slides taken before are drawn on
    // with the mapping that puts it where it was.
    void InkCarried(const SlideMapping& from, const SlideMapping& to);
    // These pages' ink was put back from the kept file: it is written once its
    // page is shown, or drawn on, in this show.
    void PagesRestored(const std::vector<PageKey>& pages);
    // The periodic check while a show is followed (window null when none):
    // the pages that rest are written.
    void Check(HWND showWindow);
    // The tool is about to turn the show's page.
    void BeforePageTurn(HWND showWindow);
    // The last pointer drawing or erasing on the canvas let go. Taken at once,
    // so that a page turned right after the ink does not race the show's redraw.
    void InkRests(HWND showWindow);
    // The writer reported a failure (called on this thread).
    void OnWriteFailed();

    // The folder name the pictures of the show go to: the one its first
    // write went to, else the one it would go to now.
    std::wstring FolderName() const;

  private:
    // How the canvas showed the slide when its picture was asked for: the ink is
    // drawn over the picture the same way.
    struct Placement {
        int width = 0;
        int height = 0;
        SlideMapping mapping;
    };

    int PositionOf(PageKey page) const;
    // The number a page is written under: its position in the show, the
    // negated page of the board, or 0 for a page that has no picture.
    int NumberOf(PageKey page) const;
    InkSignature Signature(PageKey page) const;
    void TakeSlide(HWND showWindow, bool beforeTurn);
    std::optional<PageInk> RenderInk(PageKey page, int number);
    // The inked pages by the number they are written under (none for 0).
    std::map<int, PageKey> NumberedInkedPages() const;
    // Those not written as they are now; resting: only those that rest (the
    // periodic check), else all (the show's end). A written page whose ink
    // went has its picture removed.
    void WritePages(bool resting);
    // Tells the writer of a turn, and takes up what its late turns dropped.
    void NoticePageChange();

    InkDocument& ink;
    Canvas& canvas;
    AnnotationWriter& writer;
    std::map<int, Placement> placements;
    // Pages put back from the kept file that this show has not shown yet, with
    // their ink as it was put back.
    std::map<PageKey, InkSignature> restoredUnshown;
    CapturePlan plan;
    bool enabled = true;
    std::wstring presentationName;
    BoardLook boardLook;
    std::optional<ShowMinute> started;
    std::optional<std::wstring> folderName;  // set by the show's first write
    int lastPage = 0;
    bool toolTurned = false;
    bool failureNoticed = false;
};

}  // namespace tpt
