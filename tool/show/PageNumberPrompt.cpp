#include "tool/show/PageNumberPrompt.h"

#include <algorithm>

#include "common/DpiUnawareScope.h"
#include "common/ModalLoop.h"
#include "common/WinHandles.h"
#include "common/WindowThunk.h"

#include <cwchar>
#include <string>

namespace tpt {
namespace {

constexpr wchar_t kClassName[] = L"TamberPptToolInput";
constexpr int kWidth = 356;
constexpr int kHeight = 140;
// The controls reach x 334 and y 122; the client area keeps a 12-pixel margin
// around them.
constexpr int kClientWidth = 346;
constexpr int kClientHeight = 134;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
constexpr int kEditId = 100;

// One prompt's state, reached from its window through the user data.
class PromptState {
  public:
    PromptState(const wchar_t* prompt, wchar_t* buffer, int capacity)
        : prompt_(prompt ? prompt : L""),
          buffer_(buffer),
          capacity_(capacity),
          initialText_(buffer, wcsnlen(buffer, static_cast<size_t>(capacity))) {}

    bool accepted = false;

    void AttachWindow(HWND) noexcept {}
    void DetachWindow() noexcept {}
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  private:
    void CreateControls(HWND hwnd) noexcept;

    const wchar_t* prompt_;
    wchar_t* buffer_;
    int capacity_;
    std::wstring initialText_;
    HWND edit_ = nullptr;
};

HWND CreateChild(HWND parent, DWORD exStyle, const wchar_t* className, const wchar_t* text,
                 DWORD style, int x, int y, int w, int h, int id) noexcept {
    return ::CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                             parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             ::GetModuleHandleW(nullptr), nullptr);
}

void PromptState::CreateControls(HWND hwnd) noexcept {
    CreateChild(hwnd, 0, L"STATIC", prompt_, 0, 12, 12, 320, 40, 0);
    edit_ = CreateChild(hwnd, WS_EX_CLIENTEDGE, L"EDIT", initialText_.c_str(),
                        ES_NUMBER | ES_AUTOHSCROLL, 12, 56, 320, 26, kEditId);
    CreateChild(hwnd, 0, L"BUTTON", L"确定", BS_DEFPUSHBUTTON, 180, 94, 72, 28, IDOK);
    CreateChild(hwnd, 0, L"BUTTON", L"取消", 0, 262, 94, 72, 28, IDCANCEL);
    if (edit_) {
        ::SetWindowTextW(edit_, initialText_.c_str());
        ::SetFocus(edit_);
        ::SendMessageW(edit_, EM_SETSEL, 0, -1);
    }
}

LRESULT PromptState::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
        case WM_CREATE:
            CreateControls(hwnd);
            return 0;
        case WM_COMMAND:
            // Edit-field notifications carry the field's id, so they fall through.
            if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
                if (edit_) {
                    ::GetWindowTextW(edit_, buffer_, capacity_);
                } else {
                    buffer_[0] = L'\0';
                }
                accepted = true;
                ::DestroyWindow(hwnd);
                return 0;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                ::DestroyWindow(hwnd);
                return 0;
            }
            break;
        case WM_CLOSE:
            ::DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            WakeLoopOfThisThread();
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The one open prompt; user-interface thread only.
HWND g_openPrompt = nullptr;

bool RegisterPromptClass() noexcept {
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowThunk<PromptState>;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kClassName;
    registered = ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

}  // namespace

bool PromptPageNumber(const wchar_t* prompt, wchar_t* buffer, int capacity) {
    // The field's text is copied into the buffer: without room there is nothing to prompt for.
    if (!buffer || capacity < 1)
        return false;
    // A second prompt would nest its loop in the first's, and each would take a number.
    if (g_openPrompt && ::IsWindow(g_openPrompt)) {
        ::SetForegroundWindow(g_openPrompt);
        return false;
    }
    if (!RegisterPromptClass())
        return false;
    PromptState state(prompt, buffer, capacity);

    UniqueWindow window;
    {
        // A fixed 96-DPI layout: the system scales it on a scaled display.
        DpiUnawareScope unaware;
        // 356 x 140 outside, grown where the frame and caption of this system
        // would otherwise cut the bottom of the buttons off.
        RECT frame{0, 0, kClientWidth, kClientHeight};
        int width = kWidth, height = kHeight;
        if (::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle)) {
            width = std::max(width, static_cast<int>(frame.right - frame.left));
            height = std::max(height, static_cast<int>(frame.bottom - frame.top));
        }
        RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        int x = work.left + (work.right - work.left - width) / 2;
        int y = work.top + (work.bottom - work.top - height) / 2;
        window.reset(::CreateWindowExW(kExStyle, kClassName, L"校正页码", kStyle, x, y, width,
                                       height, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                       &state));
        if (!window)
            return false;
        ::ShowWindow(window.get(), SW_SHOW);
        ::SetForegroundWindow(window.get());
    }

    // Every message of this thread is dispatched, so the rest of the program
    // keeps running while the prompt is open.
    g_openPrompt = window.get();
    RunLoopWhileOpen([&window] { return ::IsWindow(window.get()) != FALSE; });
    g_openPrompt = nullptr;
    if (!::IsWindow(window.get()))
        (void)window.release();
    window.reset();
    return state.accepted;
}

bool PageNumberPromptOpen() noexcept {
    return g_openPrompt && ::IsWindow(g_openPrompt);
}

void ClosePageNumberPrompt() noexcept {
    if (PageNumberPromptOpen())
        ::DestroyWindow(g_openPrompt);
}

}  // namespace tpt
