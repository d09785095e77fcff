/*
 * Implements the helpers that let tests drive the real settings window without leaving changes
 * behind. The guard objects save APPDATA, the Run value or the dialog services when constructed
 * and restore them when destroyed. RunWithScript attaches a thread timer whose ticks run the steps
 * inside the window's own message loop, sharing one Script through a global pointer. The steps act
 * through the synchronous mouse and key helpers, and the canvas and capture functions turn the
 * result into pixels.
 */
#include "SettingsTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "common/Autostart.h"
#include "common/WinHandles.h"
#include "support/Screenshot.h"
#include "tool/settings/SettingsWindow.h"

namespace tpt::test {

namespace {

// On success the API returns the length without the terminator; when the buffer is too small it
// returns the needed size, hence the upper check. An empty variable gives 0 and counts as absent.
std::optional<std::wstring> GetEnv(const wchar_t* name) {
    wchar_t buffer[1024];
    const DWORD n = ::GetEnvironmentVariableW(name, buffer, 1024);
    if (n == 0 || n >= 1024)
        return std::nullopt;
    return std::wstring(buffer, n);
}

}  // namespace

// Process id and counter keep folders apart between parallel runs and between objects of one run.
// An older run may have had the same id, so leftovers are removed first. The old APPDATA has to be
// read before it is replaced.
TempAppData::TempAppData() {
    static int counter = 0;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    std::swprintf(name, 64, L"tpt-settings-%lu-%d", ::GetCurrentProcessId(), ++counter);
    folder_ = std::wstring(temp) + name;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    std::filesystem::create_directories(folder_, ignored);
    previous_ = GetEnv(L"APPDATA");
    ::SetEnvironmentVariableW(L"APPDATA", folder_.c_str());
}

// Passing null deletes the variable, which restores the state where APPDATA was not set.
TempAppData::~TempAppData() {
    ::SetEnvironmentVariableW(L"APPDATA", previous_ ? previous_->c_str() : nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::wstring TempAppData::ConfigPath() const {
    return folder_ + L"\\TamberPptTool\\config.ini";
}

bool TempAppData::ConfigExists() const {
    return ::GetFileAttributesW(ConfigPath().c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The default \x1 comes back only when the key is missing, so an existing but empty value is
// returned as an empty string rather than nullopt.
std::optional<std::wstring> TempAppData::Read(const wchar_t* section, const wchar_t* key) const {
    wchar_t buffer[256];
    const std::wstring path = ConfigPath();
    const DWORD n = ::GetPrivateProfileStringW(section, key, L"\x1", buffer, 256, path.c_str());
    if (n == 1 && buffer[0] == L'\x1')
        return std::nullopt;
    return std::wstring(buffer, n);
}

// `bytes` counts bytes, not characters. The flag accepts only REG_SZ, and a value of another type
// or one too long for the buffer also yields nullopt.
std::optional<std::wstring> ReadRunValue(HKEY root) {
    wchar_t buffer[1024];
    DWORD bytes = sizeof(buffer);
    DWORD type = 0;
    const LONG r =
        ::RegGetValueW(root, kRunKeyPath, kRunValueName, RRF_RT_REG_SZ, &type, buffer, &bytes);
    if (r != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

// The stored size includes the terminator and is in bytes: "abc" is (3 + 1) * 2 = 8.
bool SetRunValue(HKEY root, const std::wstring& data) {
    UniqueRegKey key;
    if (::RegCreateKeyExW(root, kRunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return ::RegSetValueExW(
               key.get(), kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
               static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void DeleteRunValue(HKEY root) {
    ::RegDeleteKeyValueW(root, kRunKeyPath, kRunValueName);
}

RunValueGuard::RunValueGuard(HKEY root) : root_(root), data_(ReadRunValue(root)) {}

RunValueGuard::~RunValueGuard() {
    if (data_) {
        SetRunValue(root_, *data_);
    } else {
        DeleteRunValue(root_);
    }
}

ServicesOverride::ServicesOverride() : saved_(CurrentSettingsDialogServices()) {}

ServicesOverride::~ServicesOverride() {
    CurrentSettingsDialogServices() = saved_;
}

namespace {

// Lives on the stack of RunWithScript. `deadline` is a GetTickCount64 time in milliseconds, and
// `next` equals the number of steps once all are done.
struct Script {
    std::vector<ScriptStep> steps;
    size_t next = 0;
    ULONGLONG deadline = 0;
    bool busy = false;
    bool timedOut = false;
};

Script* g_script = nullptr;

// A timer procedure takes no user pointer, so the script is reached through the global. The null
// check covers a tick dispatched after the script was detached.
void CALLBACK ScriptTick(HWND, UINT, UINT_PTR, DWORD) {
    Script* script = g_script;
    if (!script)
        return;
    if (::GetTickCount64() > script->deadline) {
        // The deadline is checked before `busy`, so a step stuck in a nested message loop still
        // gets its window destroyed. That happens once; later ticks run no further steps.
        if (!script->timedOut) {
            script->timedOut = true;
            if (HWND window = FindSettingsWindow())
                ::DestroyWindow(window);
        }
        return;
    }
    if (script->busy || script->next >= script->steps.size())
        return;
    // A step may open a dialog that pumps messages, and the timer then fires again inside it. The
    // flag keeps the same step from being entered twice.
    script->busy = true;
    if (script->steps[script->next](FindSettingsWindow()))
        ++script->next;
    script->busy = false;
}

}  // namespace

// Must run on the thread whose loop `run` pumps, because a timer without a window belongs to the
// calling thread. The script is published before the timer starts and withdrawn after it is
// killed.
ScriptOutcome RunWithScript(const std::function<void()>& run, std::vector<ScriptStep> steps,
                            DWORD deadlineMs) {
    Script script;
    script.steps = std::move(steps);
    script.deadline = ::GetTickCount64() + deadlineMs;
    g_script = &script;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 15, ScriptTick);
    run();
    ::KillTimer(nullptr, timer);
    g_script = nullptr;
    return ScriptOutcome{script.next == script.steps.size(), script.timedOut};
}

HWND FindSettingsWindow() {
    return ::FindWindowW(kSettingsWindowClass, nullptr);
}

// Moves the real cursor as well, so code that asks for the cursor position agrees with the
// message. SendMessage returns only after the window has handled it.
void MoveTo(HWND window, int x, int y) {
    POINT screen{x, y};
    ::ClientToScreen(window, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

void Click(HWND window, int x, int y) {
    MoveTo(window, x, y);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void PressKey(HWND window, WPARAM key) {
    ::SendMessageW(window, WM_KEYDOWN, key, 0);
}

// Alpha is ignored and the tolerance is inclusive: with 3, 0x30 matches 0x2D but 0x31 does not.
bool Near(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
            return false;
    }
    return true;
}

std::string Hex(uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(argb));
    return text;
}

Canvas32::Canvas32(int width, int height) : bitmap_(width, height, PixelFormat32bppARGB) {}

uint32_t Canvas32::Pixel(int x, int y) {
    Gdiplus::Color color;
    bitmap_.GetPixel(x, y, &color);
    return color.GetValue();
}

namespace {

// Weighted brightness scaled by 1000, kept in integers; white gives 255000.
int Luminance(uint32_t c) {
    return static_cast<int>(((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114);
}

}  // namespace

// Starts from white, so an empty rectangle returns white. Right and bottom are exclusive, and on a
// tie the first pixel found stays.
uint32_t Canvas32::Darkest(const RECT& rect) {
    uint32_t best = 0xFFFFFFFF;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t c = Pixel(x, y);
            if (Luminance(c) < Luminance(best))
                best = c;
        }
    }
    return best;
}

uint32_t Canvas32::Brightest(const RECT& rect) {
    uint32_t best = 0xFF000000;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t c = Pixel(x, y);
            if (Luminance(c) > Luminance(best))
                best = c;
        }
    }
    return best;
}

// Copies from the screen, not from the window, so anything covering the window is captured too.
// CAPTUREBLT includes layered windows.
std::unique_ptr<Gdiplus::Bitmap> CaptureWindow(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen.get(), width, height));
    if (!memory || !bitmap)
        return nullptr;
    {
        // The inner scope deselects the bitmap before GDI+ reads it, since FromHBITMAP must not be
        // given one still selected into a device context.
        ScopedSelect select(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top,
                 SRCCOPY | CAPTUREBLT);
    }
    std::unique_ptr<Gdiplus::Bitmap> wrapped(Gdiplus::Bitmap::FromHBITMAP(bitmap.get(), nullptr));
    if (!wrapped)
        return nullptr;
    Gdiplus::Rect all(0, 0, width, height);
    return std::unique_ptr<Gdiplus::Bitmap>(wrapped->Clone(all, PixelFormat32bppARGB));
}

bool SavePng(Gdiplus::Bitmap& bitmap, const std::wstring& name) {
    UINT count = 0;
    UINT bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    if (bytes == 0)
        return false;
    // The byte count exceeds count * sizeof(ImageCodecInfo) because the strings the entries point
    // to are stored in the same block, so the buffer must outlive the loop.
    std::vector<uint8_t> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, encoders);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            const std::wstring path = ScreenshotPath(name);
            return bitmap.Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
        }
    }
    return false;
}

}  // namespace tpt::test
