// The layered window base on real windows: registration, creation, the
// surface, pending repaint areas, placement and regions.
#include "OverlayTestUtil.h"

#include "common/WindowThunk.h"
#include "tool/layered/LayeredWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tpt {
namespace {

// Exercises the layered window base through a probe subclass that records the clips it is asked to
// paint and the messages it is offered, and fills with one colour. Many tests take the same path:
// create a window, show it, which renders it whole once, then invalidate, move or resize it and
// render again. The paint list tells which areas were drawn, the render count how often a result
// went out, and PixelAt what the surface holds. Other tests compare the object with what Windows
// reports: class, styles, rectangle, region and screen pixels.
constexpr wchar_t kClass[] = L"TamberPptToolTestOverlay";

// Windows looks a class up by module and name together, so registering, querying and unregistering
// must all use this same handle.
HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

// Records what the base asks of its subclass; fills its repaint area with fill.
class ProbeWindow : public LayeredWindow {
  public:
    using LayeredWindow::clearColor;
    using LayeredWindow::dibBits;
    using LayeredWindow::dirty;
    using LayeredWindow::dirtyRect;
    using LayeredWindow::fullRedraw;

    // One entry per Paint call, holding its clip. After CreateShown the first entry is the full
    // render, so a test's own paints start at index 1.
    std::vector<RECT> paints;
    // Holds what the base passes on to the subclass. A message the base answers by itself does not
    // appear, and some tests rely on that absence.
    std::vector<UINT> messages;
    int created = 0;
    uint32_t fill = 0xFFFF0000;  // 0: paint nothing

  protected:
    void Paint(Gdiplus::Graphics& graphics, const RECT& clip) override {
        // Recorded before the check of fill, so a paint that draws nothing still counts.
        paints.push_back(clip);
        if (fill == 0)
            return;
        Gdiplus::SolidBrush brush(ArgbColor(fill));
        // Fills the whole window whatever the clip is. If pixels outside the clip keep their
        // colour, it is because the base confines the drawing.
        graphics.FillRectangle(&brush, 0, 0, Width(), Height());
    }
    bool HandleMessage(UINT message, WPARAM, LPARAM, LRESULT&) override {
        messages.push_back(message);
        // False marks the message as not handled, so the normal processing goes on. WM_NCCREATE
        // needs that, or the window would not come into being.
        return false;
    }
    void OnCreated() override { ++created; }
};

class LayeredWindowTest : public testing::Test {
  protected:
    // Runs before each test with the same name, so it depends on a repeated registration reporting
    // success.
    void SetUp() override { ASSERT_TRUE(RegisterOverlayClass(Instance(), kClass)); }
    // A shown 100 x 100 window that has had its first full render.
    void CreateShown(ProbeWindow& w, int x = 200, int y = 200) {
        // A failed ASSERT returns from this helper, not from the test that called it. The checks
        // pin down the starting point the tests count from: one paint, covering the whole window.
        ASSERT_TRUE(w.Create(x, y, 100, 100, kClass));
        w.Show(true);
        ASSERT_EQ(w.paints.size(), 1u);
        ASSERT_EQ(w.paints[0], (RECT{0, 0, 100, 100}));
    }
};

TEST_F(LayeredWindowTest, RegisteringTwiceRegistersTheClassOnce) {
    // A name of its own: the class is unregistered below, which must not happen to the one the
    // other tests create windows with.
    const wchar_t* name = L"TamberPptToolTestOnce";
    ASSERT_TRUE(RegisterOverlayClass(Instance(), name));
    WNDCLASSEXW info{};
    // GetClassInfoExW expects the size of the structure to be filled in by the caller.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetClassInfoExW(Instance(), name, &info));
    EXPECT_EQ(info.lpfnWndProc, &WindowThunk<LayeredWindow>);
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 0);
    // Take the class away behind its back: a second registration must not
    // call RegisterClassExW again, so the class stays gone.
    ASSERT_TRUE(::UnregisterClassW(name, Instance()));
    // True although the class is gone: success is remembered per name, not asked of the system
    // again. The name can therefore not be used for windows after this.
    EXPECT_TRUE(RegisterOverlayClass(Instance(), name));
    EXPECT_FALSE(::GetClassInfoExW(Instance(), name, &info));
}

TEST_F(LayeredWindowTest, ClassThatAlreadyExistsCountsAsRegistered) {
    const wchar_t* name = L"TamberPptToolTestExisting";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = Instance();
    wc.lpszClassName = name;
    ASSERT_TRUE(::RegisterClassExW(&wc));
    // Windows refuses to register a name twice for one module. That refusal has to count as
    // success, since the class is there; the existing class keeps its own window procedure.
    EXPECT_TRUE(RegisterOverlayClass(Instance(), name));
    ::UnregisterClassW(name, Instance());
}

TEST_F(LayeredWindowTest, CreateMakesHiddenTopMostNonActivatingWindow) {
    ProbeWindow w;
    ASSERT_TRUE(w.Create(10, 20, 100, 50, kClass));
    ASSERT_NE(w.Hwnd(), nullptr);
    EXPECT_EQ(w.created, 1);
    EXPECT_EQ(w.X(), 10);
    EXPECT_EQ(w.Y(), 20);
    EXPECT_EQ(w.Width(), 100);
    EXPECT_EQ(w.Height(), 50);
    EXPECT_FALSE(w.IsVisible());
    EXPECT_FALSE(::IsWindowVisible(w.Hwnd()));
    const LONG_PTR ex = ::GetWindowLongPtrW(w.Hwnd(), GWL_EXSTYLE);
    const LONG_PTR bits[] = {WS_EX_NOACTIVATE, WS_EX_LAYERED, WS_EX_TOOLWINDOW, WS_EX_TOPMOST};
    // Tests the bits one by one, so a failure prints the one that is missing.
    for (LONG_PTR bit : bits) {
        EXPECT_EQ(ex & bit, bit) << std::hex << bit;
    }
    // With this style the mouse would pass through the window; it is off until SetClickThrough
    // asks for it.
    EXPECT_EQ(ex & WS_EX_TRANSPARENT, 0);
    // WS_CAPTION is in the mask so that the comparison also fails when a border or a title bar has
    // crept in.
    EXPECT_EQ(::GetWindowLongPtrW(w.Hwnd(), GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
    // The window carries the address of its object, which is how a window procedure shared by the
    // class can find the right one.
    EXPECT_EQ(::GetWindowLongPtrW(w.Hwnd(), GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&w));
    // Messages reach the object from WM_NCCREATE on.
    EXPECT_NE(std::find(w.messages.begin(), w.messages.end(), static_cast<UINT>(WM_NCCREATE)),
              w.messages.end());
    // Accepting this call would overwrite the handle of the first window.
    EXPECT_FALSE(w.Create(0, 0, 10, 10, kClass)) << "a second window for one object";
}

TEST_F(LayeredWindowTest, DestroyingTheObjectDestroysItsWindow) {
    // Copied out of the inner scope, because the object can no longer be asked once it is
    // destroyed.
    HWND handle = nullptr;
    {
        ProbeWindow w;
        ASSERT_TRUE(w.Create(0, 0, 100, 100, kClass));
        w.Show(true);
        handle = w.Hwnd();
        EXPECT_TRUE(w.HasSurface());
    }
    EXPECT_FALSE(::IsWindow(handle));
}

TEST_F(LayeredWindowTest, WindowDestroyedFromOutsideIsDetached) {
    ProbeWindow w;
    ASSERT_TRUE(w.Create(0, 0, 100, 100, kClass));
    HWND handle = w.Hwnd();
    // Forgets the messages of the creation, so the count below covers the destruction alone.
    w.messages.clear();
    ASSERT_TRUE(::DestroyWindow(handle));
    EXPECT_EQ(w.Hwnd(), nullptr);
    EXPECT_EQ(std::count(w.messages.begin(), w.messages.end(), static_cast<UINT>(WM_NCDESTROY)), 0)
        << "the object answered while its window went away";
    // Nothing is drawn for a window that is gone, and the object's own teardown is safe.
    w.Show(true);
    // Both calls find no window and return without painting or creating a surface.
    w.Render();
    EXPECT_TRUE(w.paints.empty());
    EXPECT_FALSE(w.HasSurface());
}

TEST_F(LayeredWindowTest, CreateFailureSkipsOnCreated) {
    ProbeWindow w;
    // The class name was never registered, so Windows creates no window. The object stays without
    // a handle, and the hook for a finished creation does not run.
    EXPECT_FALSE(w.Create(0, 0, 100, 100, L"TamberPptToolNoSuchClass"));
    EXPECT_EQ(w.Hwnd(), nullptr);
    EXPECT_EQ(w.created, 0);
}

TEST_F(LayeredWindowTest, RenderOfHiddenOrEmptyWindowCreatesNothing) {
    ProbeWindow hidden;
    ASSERT_TRUE(hidden.Create(0, 0, 100, 100, kClass));
    hidden.Invalidate(nullptr);
    hidden.Render();
    hidden.Redraw();
    EXPECT_FALSE(hidden.HasSurface());
    EXPECT_TRUE(hidden.paints.empty());
    EXPECT_EQ(hidden.RenderCount(), 0);

    // One zero side is enough to leave nothing to draw. Creating and showing such a window still
    // succeeds; it just gets no surface.
    for (SIZE size : {SIZE{0, 0}, SIZE{100, 0}, SIZE{0, 100}}) {
        ProbeWindow empty;
        ASSERT_TRUE(empty.Create(0, 0, size.cx, size.cy, kClass));
        empty.Show(true);
        empty.Redraw();
        EXPECT_TRUE(empty.IsVisible());
        EXPECT_FALSE(empty.HasSurface()) << size.cx << "x" << size.cy;
        EXPECT_TRUE(empty.paints.empty());
        // Given a size, the next render creates the surface and paints it whole.
        empty.SetBounds(0, 0, 30, 20);
        empty.Render();
        EXPECT_TRUE(empty.HasSurface());
        ASSERT_EQ(empty.paints.size(), 1u);
        EXPECT_EQ(empty.paints[0], (RECT{0, 0, 30, 20}));
    }
}

TEST_F(LayeredWindowTest, TwoInvalidationsRepaintTheirUnion) {
    ProbeWindow w;
    CreateShown(w);
    RECT a{10, 10, 20, 20};
    RECT b{30, 30, 40, 40};
    w.Invalidate(&a);
    w.Invalidate(&b);
    w.Render();
    ASSERT_EQ(w.paints.size(), 2u);
    // The pending area is one rectangle, the bounds of both: {10, 10, 20, 20} and {30, 30, 40, 40}
    // give {10, 10, 40, 40}, including corners neither of them asked for.
    EXPECT_EQ(w.paints[1], (RECT{10, 10, 40, 40}));
    EXPECT_EQ(w.LastRenderedArea(), (RECT{10, 10, 40, 40}));
    EXPECT_FALSE(w.dirty);
    EXPECT_EQ(w.dirtyRect, (RECT{0, 0, 0, 0}));
    // Nothing pending: nothing painted.
    w.Render();
    EXPECT_EQ(w.paints.size(), 2u);
    // The full render of CreateShown and the one above; a render with nothing pending is not
    // counted.
    EXPECT_EQ(w.RenderCount(), 2);
}

TEST_F(LayeredWindowTest, RenderAreasPaintsEachAreaOnItsOwnAndPushesOnce) {
    ProbeWindow w;
    CreateShown(w);
    RECT pending{50, 50, 60, 60};
    w.Invalidate(&pending);
    w.RenderAreas({RECT{2, 3, 12, 13}, RECT{80, 70, 130, 90}, RECT{200, 200, 210, 210}});
    // The pending area, then each given one clipped to the window; one outside is left out.
    ASSERT_EQ(w.paints.size(), 4u);
    EXPECT_EQ(w.paints[1], (RECT{50, 50, 60, 60}));
    EXPECT_EQ(w.paints[2], (RECT{2, 3, 12, 13}));
    EXPECT_EQ(w.paints[3], (RECT{80, 70, 100, 90}));
    // Three areas were painted but they went out as one render, the second after that of
    // CreateShown.
    EXPECT_EQ(w.RenderCount(), 2);
    // The bounds of all three painted areas: left and top come from {2, 3, 12, 13}, right and
    // bottom from the clipped {80, 70, 100, 90}.
    EXPECT_EQ(w.LastRenderedArea(), (RECT{2, 3, 100, 90}));
    EXPECT_FALSE(w.dirty);
    // Only the areas were cleared and painted: a pixel between them keeps what it had.
    w.fill = 0;
    w.clearColor = 0x80000000;
    w.RenderAreas({RECT{2, 3, 12, 13}, RECT{80, 70, 100, 90}});
    EXPECT_EQ(w.PixelAt(5, 5), 0x80000000u);
    // (40, 40) lies within the bounds {2, 3, 100, 90} but in neither area. Rendering the bounds
    // instead of the single areas would have cleared it.
    EXPECT_EQ(w.PixelAt(40, 40), 0xFFFF0000u);
    w.RenderAreas({});
    EXPECT_EQ(w.RenderCount(), 3) << "nothing to render";
}

TEST_F(LayeredWindowTest, InvalidationIsClippedToTheWindow) {
    ProbeWindow w;
    CreateShown(w);
    struct Case {
        RECT in;
        RECT painted;
    } cases[] = {
        {{-5, -5, 10, 10}, {0, 0, 10, 10}},
        {{90, 95, 150, 150}, {90, 95, 100, 100}},
        {{-100, 40, 500, 41}, {0, 40, 100, 41}},
    };
    // Each render uses up the pending area, so the cases do not add up and the last paint belongs
    // to the current one.
    for (const Case& c : cases) {
        w.Invalidate(&c.in);
        w.Render();
        EXPECT_EQ(w.paints.back(), c.painted);
    }
}

TEST_F(LayeredWindowTest, InvalidationOutsideOrEmptyChangesNothing) {
    ProbeWindow w;
    CreateShown(w);
    // The first three lie outside, two of them only just: right and bottom are exclusive, so {-50,
    // -50, 0, 0} ends before pixel 0, and x = 100 is past the last column, 99. The others have no
    // width, a right edge left of the left one, and no height.
    const RECT cases[] = {
        {200, 200, 300, 300}, {-50, -50, 0, 0}, {100, 0, 120, 10},
        {50, 50, 50, 60},     {60, 60, 50, 70}, {10, 30, 20, 30},
    };
    for (const RECT& r : cases) {
        w.Invalidate(&r);
        EXPECT_FALSE(w.dirty);
        w.Render();
        EXPECT_EQ(w.paints.size(), 1u);
    }
    // An empty rectangle does not spoil a pending one either.
    RECT pending{5, 5, 6, 6};
    w.Invalidate(&pending);
    // Guards the union: were an outside rectangle merged as it stands, the pending {5, 5, 6, 6}
    // would grow towards it.
    w.Invalidate(&cases[0]);
    w.Render();
    EXPECT_EQ(w.paints.back(), pending);
}

TEST_F(LayeredWindowTest, PartialRenderTouchesOnlyItsArea) {
    ProbeWindow w;
    CreateShown(w);
    EXPECT_EQ(w.PixelAt(50, 50), 0xFFFF0000u);
    w.fill = 0xFF0000FF;
    RECT area{20, 20, 30, 30};
    w.Invalidate(&area);
    w.Render();
    // Probes both sides of the edges: 20 and 29 are the first and last pixel inside, 19 and 30 the
    // nearest ones outside.
    EXPECT_EQ(w.PixelAt(20, 20), 0xFF0000FFu);
    EXPECT_EQ(w.PixelAt(29, 29), 0xFF0000FFu);
    EXPECT_EQ(w.PixelAt(30, 30), 0xFFFF0000u);
    EXPECT_EQ(w.PixelAt(19, 25), 0xFFFF0000u);
    // The area is cleared to clearColor before the subclass paints.
    w.fill = 0;
    w.clearColor = 0x01000000;
    RECT hole{60, 60, 70, 70};
    w.Invalidate(&hole);
    w.Render();
    EXPECT_EQ(w.PixelAt(65, 65), 0x01000000u);
    EXPECT_EQ(w.PixelAt(59, 65), 0xFFFF0000u);
    // Positions beside the 100-pixel-wide surface, on either side, read as 0 instead of reaching
    // into memory that is not theirs.
    EXPECT_EQ(w.PixelAt(-1, 0), 0u);
    EXPECT_EQ(w.PixelAt(100, 0), 0u);
}

TEST_F(LayeredWindowTest, SameSizeSetBoundsKeepsTheSurface) {
    ProbeWindow w;
    CreateShown(w);
    // The address of the pixels serves as the surface's identity: if it is unchanged after the
    // move, the bitmap was kept and not built anew.
    void* bits = w.dibBits;
    w.SetBounds(250, 260, 100, 100);
    EXPECT_TRUE(w.HasSurface());
    EXPECT_EQ(w.dibBits, bits);
    EXPECT_FALSE(w.fullRedraw);
    w.Render();
    EXPECT_EQ(w.paints.size(), 1u) << "a move alone must not repaint";
    RECT r{};
    ::GetWindowRect(w.Hwnd(), &r);
    EXPECT_EQ(r, (RECT{250, 260, 350, 360}));

    w.SetBounds(250, 260, 120, 80);
    // A new size drops the surface at once, since its bitmap no longer fits; the next render
    // builds another.
    EXPECT_FALSE(w.HasSurface());
    EXPECT_EQ(w.Width(), 120);
    EXPECT_EQ(w.Height(), 80);
    EXPECT_EQ(w.paints.size(), 1u) << "SetBounds leaves rendering to the owner";
    w.Render();
    EXPECT_TRUE(w.HasSurface());
    EXPECT_EQ(w.paints.back(), (RECT{0, 0, 120, 80}));
    // The last pixel of the new size, 120 x 80, shows that the new surface reaches all the way to
    // its corner.
    EXPECT_EQ(w.PixelAt(119, 79), 0xFFFF0000u);
}

TEST_F(LayeredWindowTest, ShowAfterInvalidationWhileHiddenRepaintsWhole) {
    ProbeWindow w;
    CreateShown(w);
    w.Show(false);
    EXPECT_FALSE(::IsWindowVisible(w.Hwnd()));
    EXPECT_TRUE(w.HasSurface()) << "hiding keeps the surface";
    RECT small{1, 1, 2, 2};
    // Rendering does nothing while the window is hidden, so this small area is still outstanding
    // when it is shown again. The paint then covers the whole window, not just {1, 1, 2, 2}.
    w.Invalidate(&small);
    w.Render();
    EXPECT_EQ(w.paints.size(), 1u);
    w.Show(true);
    EXPECT_TRUE(::IsWindowVisible(w.Hwnd()));
    ASSERT_EQ(w.paints.size(), 2u);
    EXPECT_EQ(w.paints[1], (RECT{0, 0, 100, 100}));
    // Showing an overlay must not take the activation from the window the user is working in.
    EXPECT_NE(::GetForegroundWindow(), w.Hwnd());
}

TEST_F(LayeredWindowTest, MoveToKeepsTheSize) {
    ProbeWindow w;
    CreateShown(w);
    w.MoveTo(-30, 40);
    RECT r{};
    ::GetWindowRect(w.Hwnd(), &r);
    // The size stays 100 x 100, so the right edge is -30 + 100 = 70; positions left of the
    // screen's origin are allowed.
    EXPECT_EQ(r, (RECT{-30, 40, 70, 140}));
    EXPECT_EQ(w.X(), -30);
    EXPECT_TRUE(w.HasSurface());
    ProbeWindow none;
    none.MoveTo(5, 6);  // before the window exists the position is only stored
    EXPECT_EQ(none.X(), 5);
    EXPECT_EQ(none.Y(), 6);
}

// On Windows a per-monitor aware window that meets another monitor's DPI is
// offered a rectangle scaled for it; Wine gives every monitor one DPI and
// never sends the message, so the test sends it as the system would.
TEST_F(LayeredWindowTest, SuggestedRectangleOfADpiChangeIsNotApplied) {
    ProbeWindow w;
    CreateShown(w);
    RECT suggested{300, 300, 450, 450};  // 100 x 100 at 96 DPI grown for 144
    ::SendMessageW(w.Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    RECT r{};
    ::GetWindowRect(w.Hwnd(), &r);
    // Still where CreateShown put it, at (200, 200) with its old size. The surface therefore fits
    // as before and nothing is painted again.
    EXPECT_EQ(r, (RECT{200, 200, 300, 300}));
    EXPECT_EQ(w.Width(), 100);
    EXPECT_EQ(w.paints.size(), 1u);
    // The base answers it for every overlay: no bar sees it to act on it.
    EXPECT_EQ(std::count(w.messages.begin(), w.messages.end(), UINT{WM_DPICHANGED}), 0);
}

TEST_F(LayeredWindowTest, ClickThroughTogglesTransparentStyle) {
    ProbeWindow w;
    w.SetClickThrough(true);  // no window yet: not remembered
    ASSERT_TRUE(w.Create(0, 0, 100, 100, kClass));
    EXPECT_EQ(::GetWindowLongPtrW(w.Hwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    w.SetClickThrough(true);
    EXPECT_EQ(::GetWindowLongPtrW(w.Hwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT);
    // Toggling one bit must leave the others alone: without WS_EX_LAYERED the window would lose
    // its per-pixel transparency.
    EXPECT_EQ(::GetWindowLongPtrW(w.Hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED, WS_EX_LAYERED);
    w.SetClickThrough(false);
    EXPECT_EQ(::GetWindowLongPtrW(w.Hwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
}

TEST_F(LayeredWindowTest, RegionCutsGrownHolesAndEmptyListRemovesIt) {
    ProbeWindow w;
    ASSERT_TRUE(w.Create(100, 100, 200, 200, kClass));
    // GetWindowRgn copies into a region that already exists, so an empty one is made first.
    UniqueRegion probe(::CreateRectRgn(0, 0, 0, 0));

    // The holes come in screen coordinates and are grown by 4 pixels on each side. With the window
    // at (100, 100), {150, 150, 160, 160} becomes {50, 50, 60, 60} and is cut as {46, 46, 64, 64};
    // the second is cut as {146, -4, 204, 24}, of which the part inside the window counts.
    w.SetRegion({RECT{150, 150, 160, 160}, RECT{250, 100, 300, 120}});
    ASSERT_EQ(::GetWindowRgn(w.Hwnd(), probe.get()), COMPLEXREGION);
    // The points sit on both sides of the cut edges: 45 is still window and 46 is hole, 63 is hole
    // and 64 is window again.
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {45, 45, true},  {46, 46, false},  {55, 55, false}, {63, 63, false},  {64, 64, true},
        {45, 55, true},  {46, 55, false},  {0, 0, true},    {199, 199, true}, {146, 0, false},
        {145, 10, true}, {150, 23, false}, {150, 24, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(::PtInRegion(probe.get(), c.x, c.y) != FALSE, c.inside) << c.x << "," << c.y;
    }

    // A rectangle covering the whole window leaves an empty region.
    w.SetRegion({RECT{100, 100, 300, 300}});
    EXPECT_EQ(::GetWindowRgn(w.Hwnd(), probe.get()), NULLREGION);

    // An empty list differs from a hole over everything: ERROR means the window has no region and
    // shows whole, while NULLREGION above means it has one that shows nothing.
    w.SetRegion({});
    EXPECT_EQ(::GetWindowRgn(w.Hwnd(), probe.get()), ERROR) << "the region should be gone";

    ProbeWindow none;
    none.SetRegion({RECT{0, 0, 10, 10}});  // no window: nothing to do
}

TEST_F(LayeredWindowTest, RenderedPixelsReachTheScreen) {
    ProbeWindow w;
    // Set before CreateShown, whose first render already uses it. Green also reads the same in
    // ARGB and in COLORREF, which order red and blue differently.
    w.fill = 0xFF00FF00;
    CreateShown(w, 400, 300);
    // Another window lying above the probed point would hide the colour.
    w.BringToTop();
    WindowDc screen(nullptr);
    ASSERT_TRUE(screen);
    COLORREF seen = CLR_INVALID;
    // The desktop may show a layered window some time after it was updated, so the pixel is polled
    // for up to 5 seconds.
    const DWORD deadline = ::GetTickCount() + 5000;
    while (::GetTickCount() < deadline) {
        // The window's middle: 400 + 50 and 300 + 50. A failed read gives CLR_INVALID, which is
        // not green, so the loop simply tries again.
        seen = ::GetPixel(screen.get(), 450, 350);
        if (seen == RGB(0, 255, 0))
            break;
        // Messages are dispatched here, not dropped, so the window goes on answering the system
        // while the test waits.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        ::Sleep(20);
    }
    EXPECT_EQ(seen, RGB(0, 255, 0));
}

}  // namespace
}  // namespace tpt
