/*
 * Gives the update tests their surroundings: files, environment variables, a local HTTP server,
 * windows, child processes and screenshots. A Site publishes files through the server's control
 * requests, and RunWorker then runs the real UpdateWorker against it on a second thread while the
 * calling thread owns the window. Waiting goes through WaitUntil, which keeps pumping messages so
 * that windows of the calling thread can answer. Most helpers with a lifetime undo their work in
 * the destructor. The paths, ports and keys come from the build settings and the environment.
 */
#include "UpdateTestSupport.h"

#include "StatusPicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/HttpFetch.h"
#include "common/Paint.h"
#include "common/WinHandles.h"
#include "updater/UpdaterWindow.h"

namespace tpt::test {

const char kTestPublicKey[] = TPT_TEST_PUBLIC_KEY;

std::wstring Env(const char* name) {
    std::wstring wide = Widen(name);
    wchar_t buffer[4096] = {};
    DWORD n = ::GetEnvironmentVariableW(wide.c_str(), buffer, 4096);
    // When the value does not fit, the call returns the size it needs and leaves no usable text,
    // so n of 4096 or more counts as unset. An empty variable gives the same empty result.
    return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring Widen(const std::string& text) {
    return Utf8ToWide(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::wstring UnixToWindows(const std::string& path) {
    // Wine maps the Unix root to drive Z, so /build/x becomes Z:\build\x. The path must be
    // absolute.
    std::wstring w = L"Z:" + Widen(path);
    for (auto& c : w) {
        if (c == L'/')
            c = L'\\';
    }
    return w;
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    // Write sharing lets the tests read a file that another process still has open. A file that
    // cannot be opened gives an empty result, just like an empty file.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return bytes;
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty())
        ::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    // Cut to what was really read, so a failed read leaves no zero bytes that look like content.
    bytes.resize(read);
    return bytes;
}

void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // A failed assertion leaves only this function; the caller goes on with the test marked as
    // failed.
    ASSERT_TRUE(file) << "cannot write " << WideToUtf8(path);
    DWORD written = 0;
    if (!bytes.empty())
        ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ASSERT_EQ(written, bytes.size());
}

std::string ReadText(const std::wstring& path) {
    auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::wstring& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::set<std::wstring> FilesIn(const std::wstring& folder) {
    std::set<std::wstring> names;
    std::error_code ec;
    // With the error code a missing folder gives an empty set instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().wstring());
    }
    return names;
}

// Empties a folder before removing it, as RemoveDirectoryW requires. Attributes are reset first
// because read-only files cannot be deleted. Failures are ignored, and a missing path is no error.
void RemoveTree(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // FilesIn has finished listing before the first deletion, so the folder does not change
        // under the iteration.
        for (const auto& name : FilesIn(path))
            RemoveTree(path + L"\\" + name);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::RemoveDirectoryW(path.c_str());
    } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
    }
}

void PumpMessages() {
    MSG msg;
    // Without a window filter this serves all windows of the calling thread.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;  // posted by a destroyed updater window
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Messages are handled before each test of the condition, because the condition often
        // depends on a window reacting. The condition runs on the calling thread and is repeated
        // about every 5 ms, or sooner when a message arrives, so it should be quick.
        PumpMessages();
        if (cond())
            return true;
        // One last test after the deadline catches a condition that came true in the meantime.
        if (std::chrono::steady_clock::now() > deadline)
            return cond();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

TempFolder::TempFolder(const std::wstring& name) {
    std::wstring base = UnixToWindows(TPT_BUILD_DIR) + L"\\update-scratch";
    ::CreateDirectoryW(base.c_str(), nullptr);
    // The process id keeps test runs at the same time apart. Ids are reused, so leftovers under
    // the same name are removed before the folder is created.
    path_ = base + L"\\" + name + L"-" + std::to_wstring(::GetCurrentProcessId());
    RemoveTree(path_);
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

std::vector<uint8_t> FakeProgram(const std::string& marker, size_t padTo) {
    std::vector<uint8_t> bytes = ReadBytes(UnixToWindows(TPT_FAKE_APP_EXE));
    EXPECT_GT(bytes.size(), 2u);
    // Data after the image is ignored by the loader, so each copy still runs.
    bytes.insert(bytes.end(), marker.begin(), marker.end());
    // The fixed seed makes equal arguments give equal bytes, so digests can be repeated. The
    // filler takes the high byte because the low bits of such a generator repeat quickly. A padTo
    // below the current size adds nothing.
    uint32_t noise = 12345;
    while (bytes.size() < padTo) {
        noise = noise * 1103515245u + 12345u;
        bytes.push_back(static_cast<uint8_t>(noise >> 24));
    }
    return bytes;
}

namespace {

std::wstring EncodeQueryValue(const std::wstring& value) {
    std::wstring out;
    for (wchar_t c : value) {
        // Only the two characters that would split the query are encoded: a=b becomes a%3Db.
        // Others pass unchanged.
        if (c == L'=') {
            out += L"%3D";
        } else if (c == L'&') {
            out += L"%26";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string HttpControl(const std::wstring& pathAndQuery) {
    std::wstring text;
    std::wstring error;
    std::wstring url = L"http://127.0.0.1:" + Env("TPT_HTTP_PORT") + pathAndQuery;
    // A failed request marks the test as failed but does not stop it, so the caller may get empty
    // text.
    EXPECT_TRUE(HttpGetText(url, text, error, 20000))
        << WideToUtf8(url) << ": " << WideToUtf8(error);
    return WideToUtf8(text);
}

std::vector<uint64_t> SentBytes(const std::string& part) {
    std::vector<uint64_t> counts;
    std::string log = HttpControl(L"/__sent");
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        // The count follows the last space, so "/a/b.exe 500" adds 500 when part is "b.exe". The
        // part is searched in the whole line, and counts keep the order of the log.
        size_t gap = line.rfind(' ');
        if (gap != std::string::npos && line.find(part) != std::string::npos)
            counts.push_back(std::stoull(line.substr(gap + 1)));
        start = end + 1;
    }
    return counts;
}

ScopedEnv::ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t buffer[4096] = {};
    DWORD n = ::GetEnvironmentVariableW(name, buffer, 4096);
    // A variable that was unset, empty or too long counts as absent, and the destructor then
    // removes it. An empty new value also removes the variable for the lifetime of this object.
    had_ = n > 0 && n < 4096;
    if (had_)
        previous_.assign(buffer, n);
    ::SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

ScopedEnv::~ScopedEnv() {
    ::SetEnvironmentVariableW(name_.c_str(), had_ ? previous_.c_str() : nullptr);
}

// Stands in for the running program's control window and records a request to close. The window
// keeps a pointer to this object, so the object must stay at its address, and it must be destroyed
// on the thread that created it.
ControlWindowStandIn::ControlWindowStandIn(std::function<void()> onClose)
    : onClose_(std::move(onClose)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ControlWindowStandIn::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kControlWindowClass;
    ::RegisterClassW(&wc);  // fails harmlessly when an earlier test registered it
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kControlWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, wc.hInstance, nullptr);
    EXPECT_NE(window_, nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ControlWindowStandIn::~ControlWindowStandIn() {
    if (window_)
        ::DestroyWindow(window_);
}

LRESULT CALLBACK ControlWindowStandIn::Proc(HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam) noexcept {
    // Messages sent during creation arrive before the pointer is stored, so self can be null and
    // they get the default handling.
    auto* self = reinterpret_cast<ControlWindowStandIn*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_CLOSE && self) {
        if (!self->closeRequested_) {
            // Set before the callback, so that another WM_CLOSE arriving during the callback does
            // not run it again.
            self->closeRequested_ = true;
            // An exception must not leave this noexcept function, as that would end the whole test
            // process.
            try {
                if (self->onClose_)
                    self->onClose_();
            } catch (...) {
            }
        }
        return 0;  // stays open, as a program that does not want to end
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

Site::Site(const std::wstring& name) : name_(name) {
    // Files of an earlier run are removed first, so a test sees only what it puts there itself.
    // The server is reset both here and in the destructor.
    RemoveTree(folder());
    ::CreateDirectoryW(folder().c_str(), nullptr);
    HttpControl(L"/__reset");
}

Site::~Site() {
    HttpControl(L"/__reset");
    RemoveTree(folder());
}

std::wstring Site::folder() const {
    return Env("TPT_HTTP_ROOT") + L"\\" + name_;
}

// The address ends with a slash, so a file name can be appended directly.
std::wstring Site::BaseUrl(bool secure) const {
    if (secure)
        return L"https://localhost:" + Env("TPT_HTTPS_PORT") + L"/" + name_ + L"/";
    return L"http://127.0.0.1:" + Env("TPT_HTTP_PORT") + L"/" + name_ + L"/";
}

void Site::PutProgram(const std::vector<uint8_t>& bytes) {
    WriteBytes(folder() + L"\\TamberPptTool.exe", bytes);
}

// Asks the server to publish the version and returns its answer. The request carries only the site
// and the version, so the program must be put in the folder beforehand.
std::string Site::Publish(const std::string& version) {
    return HttpControl(L"/__publish?site=/" + name_ + L"&version=" + Widen(version));
}

// Writes the text as it is, without the publishing step, which lets tests offer damaged or
// unsigned records.
void Site::PutVersionText(const std::string& text) {
    WriteText(folder() + L"\\v.txt", text);
}

void Site::SetFault(const std::wstring& file, const std::wstring& mode) {
    std::wstring request = L"/__fault?path=/" + name_ + L"/" + file;
    // With an empty mode the request names only the file and carries no mode.
    if (!mode.empty())
        request += L"&mode=" + EncodeQueryValue(mode);
    HttpControl(request);
}

std::vector<std::string> Site::RequestLog() const {
    std::vector<std::string> lines;
    std::string log = HttpControl(L"/__log");
    // The slashes on both sides keep similar names apart: /check/ does not match a request for
    // /check-large/v.txt.
    std::string mark = "/" + WideToUtf8(name_) + "/";
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        if (line.find(mark) != std::string::npos)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

UpdaterOptions OptionsFor(const std::wstring& baseUrl, const std::wstring& appPath) {
    UpdaterOptions options;
    options.baseUrl = baseUrl;
    options.appPath = appPath;
    options.publicKey = kTestPublicKey;
    return options;
}

WorkerResult RunWorker(const WorkerRun& run) {
    WorkerResult result;
    // State and options are set before the thread starts, so the worker cannot see values of an
    // earlier run.
    ResetUpdaterState();
    Shared().assumeYes = run.assumeYes;
    UpdaterWindow record;
    HWND window = CreateUpdaterWindow(::GetModuleHandleW(nullptr), &record);
    EXPECT_NE(window, nullptr);
    if (!window)
        return result;
    if (run.visible) {
        ::ShowWindow(window, SW_SHOW);
        ::UpdateWindow(window);
    }
    // The worker sets this flag and the polling thread reads it, so it must be atomic. The thread
    // uses local variables by reference and has to be joined before they go away.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        UpdateWorker(window, run.options);
        done = true;
    });
    bool askedOnce = false;
    bool downloadingOnce = false;
    result.finished = WaitUntil(
        [&] {
            // The status is sampled, not recorded at each change, so a phase that lasts less than
            // one polling step can be missing from phasesSeen.
            UpdateStatus s = SnapshotStatus();
            result.phasesSeen.insert(s.phase);
            result.messagesSeen.insert(s.message);
            if (run.onPoll)
                run.onPoll();
            if (s.phase == UpdatePhase::Asking && run.onAsking && !askedOnce &&
                ::IsWindow(window)) {
                // The phase lasts over many polls, but its callback must run only once.
                askedOnce = true;
                run.onAsking(window);
            }
            if (s.phase == UpdatePhase::Downloading && run.onDownloading && !downloadingOnce &&
                ::IsWindow(window)) {
                downloadingOnce = true;
                run.onDownloading(window);
            }
            return done.load();
        },
        run.limit);
    // A close the worker posted just before it ended may still be queued.
    PumpMessages();
    // Read before the cleanup below destroys the window, so it tells whether the window was closed
    // during the run.
    result.windowClosed = !::IsWindow(window);
    if (!result.finished) {
        // Let a worker that waits for an answer or sits in a download go.
        CloseUpdater(window);
        // Waiting here and not in join keeps messages flowing while the worker ends. The result
        // still says that the run did not finish in time.
        WaitUntil([&] { return done.load(); }, std::chrono::seconds(90));
    } else if (::IsWindow(window)) {
        ::DestroyWindow(window);
    }
    PumpMessages();
    worker.join();
    // Taken after join, so the worker can no longer change it.
    result.status = SnapshotStatus();
    return result;
}

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& arguments) {
    // The quotes keep a path with spaces together. CreateProcessW may write to the command line,
    // so it gets a string of its own.
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         nullptr, &startup, &info)) {
        // The thread handle is not needed and closes at the end of this block. The process handle
        // stays open for waiting and for the destructor.
        UniqueHandle thread(info.hThread);
        process_ = info.hProcess;
        id_ = info.dwProcessId;
    }
}

ChildProcess::~ChildProcess() {
    if (!process_)
        return;
    UniqueHandle process(process_);
    // A child that still runs is ended, and the wait afterwards gives the system time to finish it
    // before the test goes on.
    if (::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process.get(), 9);
        ::WaitForSingleObject(process.get(), 10000);
    }
}

bool ChildProcess::WaitExit(std::chrono::milliseconds limit) {
    // Waits through WaitUntil, so windows of the test still answer messages from the child. The
    // child must have started.
    return WaitUntil([&] { return ::WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, limit);
}

HWND ChildProcess::FindWindowOfClass(const wchar_t* className) const {
    return FindProcessWindow(id_, className);
}

// Returns the first top-level window with this owner and class, or null. The callback cannot
// capture anything, so the search data travels through its LPARAM.
HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
    struct Query {
        DWORD processId;
        const wchar_t* className;
        HWND found;
    } query{processId, className, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* q = reinterpret_cast<Query*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            wchar_t name[128] = {};
            ::GetClassNameW(hwnd, name, 128);
            if (pid == q->processId && ::lstrcmpW(name, q->className) == 0) {
                q->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// Ends up to ten programs that own a control window, first by request and then by force. A
// ControlWindowStandIn has the same class and belongs to the test process itself, so none may
// exist when this is called.
void CloseFakePrograms() {
    for (int i = 0; i < 10; ++i) {
        HWND control = ::FindWindowW(kControlWindowClass, nullptr);
        if (!control)
            return;
        DWORD pid = 0;
        ::GetWindowThreadProcessId(control, &pid);
        // Opened before the close request, while the window still proves that the id belongs to
        // this process. After the exit the id could be reused.
        UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(control, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored);
        if (process && ::WaitForSingleObject(process.get(), 8000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.get(), 9);
        }
        // Until the old window is gone, the next round would find it again.
        WaitUntil([&] { return ::FindWindowW(kControlWindowClass, nullptr) != control; },
                  std::chrono::seconds(5));
    }
}

// Copies the window's rectangle from the screen, so it includes whatever covers the window. The
// window must be visible and on top. A failure leaves the pixels empty.
Capture CaptureWindow(HWND window) {
    Capture capture;
    RECT r{};
    ::GetWindowRect(window, &r);
    capture.width = r.right - r.left;
    capture.height = r.bottom - r.top;
    if (capture.width <= 0 || capture.height <= 0)
        return capture;
    WindowDc screen(nullptr);
    UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = capture.width;
    // Rows run from top to bottom, as in DrawUpdaterPixels, so the two can be compared by index.
    info.bmiHeader.biHeight = -capture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return capture;
    {
        // The flush in this block makes sure that the copy has reached the bitmap's memory before
        // it is read directly.
        ScopedSelect select(memory.get(), bitmap.get());
        ::BitBlt(memory.get(), 0, 0, capture.width, capture.height, screen.get(), r.left, r.top,
                 SRCCOPY);
        ::GdiFlush();
    }
    auto* p = static_cast<uint32_t*>(bits);
    // Rows of 32-bit pixels have no padding, so the picture is one continuous run. It is copied
    // because the memory goes away with the bitmap.
    capture.pixels.assign(p, p + static_cast<size_t>(capture.width) * capture.height);
    return capture;
}

bool WaitForStatusPicture(HWND window, const UpdateStatus& status, const std::wstring& shot,
                          std::chrono::milliseconds limit) {
    // The drawing code is the same; the slack absorbs stray edge pixels of
    // the compositor, not a different text.
    constexpr size_t kSlack = 40;
    // Drawn once, since the status does not change, while the window is captured anew on each
    // poll.
    std::vector<uint32_t> want = DrawUpdaterPixels(status);
    Capture seen;
    size_t differing = 0;
    bool matched = WaitUntil(
        [&] {
            seen = CaptureWindow(window);
            differing = DifferingPixels(seen.pixels, want);
            return differing <= kSlack;
        },
        limit);
    // The last capture is saved on success too; the expected picture is added only after a
    // mismatch.
    SavePng(seen, ScreenshotPath(shot));
    if (!matched) {
        Capture expected;
        expected.width = seen.width;
        expected.height = seen.height;
        expected.pixels = want;
        SavePng(expected, ScreenshotPath(shot + L"-expected"));
        ADD_FAILURE() << "the updater window does not show " << WideToUtf8(status.message) << " ("
                      << differing << " pixels differ; see " << WideToUtf8(shot) << ".png)";
    }
    return matched;
}

bool SavePng(const Capture& capture, const std::wstring& path) {
    if (capture.pixels.empty())
        return false;
    UINT count = 0;
    UINT size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    // The encoder list needs more room than its structures alone, because their strings are stored
    // behind them. Hence the size in bytes.
    std::vector<uint8_t> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) != L"image/png")
            continue;
        // The GDI+ bitmap uses this memory without copying it, so the copy is declared first and
        // outlives the bitmap.
        std::vector<uint32_t> pixels = capture.pixels;
        Gdiplus::Bitmap bitmap(capture.width, capture.height, capture.width * 4,
                               PixelFormat32bppRGB, reinterpret_cast<BYTE*>(pixels.data()));
        return bitmap.Save(path.c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    return false;
}

std::wstring ScreenshotPath(const std::wstring& name) {
    std::wstring folder = UnixToWindows(TPT_BUILD_DIR) + L"\\screenshots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + name + L".png";
}

}  // namespace tpt::test
