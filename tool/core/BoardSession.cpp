/*
 * Puts the board over a running show and takes it away again, with Escape held as a hot key in
 * between. Open and Close are mirror images guarded by up, so repeated calls do nothing.
 * BoardPages chooses the page, and ShowPage passes it to the canvas and the bars.
 */
#include "tool/core/BoardSession.h"

#include "tool/board/BoardLook.h"

namespace tpt {

bool HotKeyRegistration::Register(HWND target, int hotKeyId, UINT modifiers, UINT key) noexcept {
    // One object tracks one key, so an earlier registration is released before its window and id
    // are overwritten.
    Reset();
    if (!target || !::RegisterHotKey(target, hotKeyId, modifiers, key))
        return false;
    window = target;
    id = hotKeyId;
    return true;
}

void HotKeyRegistration::Reset() noexcept {
    if (!window)
        return;
    ::UnregisterHotKey(window, id);
    window = nullptr;
}

void BoardSession::Toggle() {
    if (up)
        Close();
    else
        Open();
}

void BoardSession::Open() {
    // Without visible overlays there is nothing to put the board over.
    if (up || !overlays.Visible())
        return;
    up = true;
    CoverInkedPages();
    // The canvas is held before ShowPage gives it a board page, so the show's slides do not
    // replace that page.
    session.HoldCanvas(true);
    overlays.ShowBoard(BoardLookOf(settings));
    overlays.toolbar.SetBoardLit(true);
    ShowPage();
    // A refusal is tolerated: the board still closes by its button or the page label.
    escape.Register(hotKeyWindow, kBoardEscapeHotKeyId, 0, VK_ESCAPE);
}

void BoardSession::Close() {
    if (!up)
        return;
    up = false;
    escape.Reset();
    overlays.HideBoard();
    overlays.toolbar.SetBoardLit(false);
    session.HoldCanvas(false);  // the slide the show is on now, read meanwhile
    overlays.Raise();
}

void BoardSession::OnPageCommand(PageBarCommand command) {
    if (!up)
        return;
    switch (command) {
        case PageBarCommand::Previous:
            if (!pages.Previous())
                return;
            break;
        case PageBarCommand::Next:
            pages.Next();
            break;
        case PageBarCommand::Label:
            Close();
            return;
    }
    ShowPage();
}

void BoardSession::Refresh() {
    if (!up)
        return;
    overlays.ShowBoard(BoardLookOf(settings));
    // Kept ink on page 3 raises a count of 1 to 3 before the bars show it.
    CoverInkedPages();
    ShowPage();
}

void BoardSession::CoverInkedPages() {
    // Pages put back from the kept ink are the board's too.
    for (PageKey key : ink.InkedPages()) {
        if (key.kind == PageKind::Board)
            pages.Cover(key.value);
    }
}

void BoardSession::ShowPage() {
    overlays.canvas.SetPage(pages.CurrentKey());
    overlays.ShowBoardPageOnBars(pages.Current(), pages.Count());
}

}  // namespace tpt
