#pragma once
// Helpers of the updater tests: the loopback update site, scratch program
// folders, the updater window driven in this process, child processes and
// screen captures.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ProgramNames.h"
#include "updater/UpdateWorker.h"
#include "updater/UpdaterState.h"

namespace tpt::test {

std::wstring Env(const char* name);
std::wstring Widen(const std::string& text);
// A Unix path of the build machine as Wine sees it (drive Z:).
std::wstring UnixToWindows(const std::string& path);

std::vector<uint8_t> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::wstring& path);
void WriteText(const std::wstring& path, const std::string& text);
std::set<std::wstring> FilesIn(const std::wstring& folder);
void RemoveTree(const std::wstring& path);

// Polls cond every few milliseconds, pumping this thread's messages, until it
// holds or the deadline passes. Returns cond's last value.
bool WaitUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds limit = std::chrono::seconds(30));
void PumpMessages();

// A scratch folder under the build tree, removed again at the end.
class TempFolder {
  public:
    explicit TempFolder(const std::wstring& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

  private:
    std::wstring path_;
};

// The fixture program standing in for TamberPptTool.exe, with a marker
// appended so old and new copies differ.
std::vector<uint8_t> FakeProgram(const std::string& marker, size_t padTo = 0);

// One folder of the loopback update site.
class Site {
  public:
    explicit Site(const std::wstring& name);
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    std::wstring folder() const;
    // http://127.0.0.1:<port>/<name>/ (https://localhost:<port>/... with secure)
    std::wstring BaseUrl(bool secure = false) const;
    void PutProgram(const std::vector<uint8_t>& bytes);
    // Signs v.txt for the program with the build's test key.
    std::string Publish(const std::string& version);
    void PutVersionText(const std::string& text);
    // Fault mode for one file of this site ("" removes it).
    void SetFault(const std::wstring& file, const std::wstring& mode);
    std::vector<std::string> RequestLog() const;

  private:
    std::wstring name_;
};

std::string HttpControl(const std::wstring& pathAndQuery);
// Bytes the site's servers sent for every finished or abandoned body of a
// request whose target contains `part`, in order.
std::vector<uint64_t> SentBytes(const std::string& part);

// Sets an environment variable of this process (and so of the programs it
// starts) for one scope; an empty value removes it.
class ScopedEnv {
  public:
    ScopedEnv(const wchar_t* name, const std::wstring& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::wstring name_;
    std::wstring previous_;
    bool had_ = false;
};

// A control window of the main program's class in this process, which the
// updater finds and asks to close. It stays, and this process does not end,
// so the updater waits for it its full time; onClose runs on this thread
// while the test pumps messages.
class ControlWindowStandIn {
  public:
    explicit ControlWindowStandIn(std::function<void()> onClose);
    ~ControlWindowStandIn();
    ControlWindowStandIn(const ControlWindowStandIn&) = delete;
    ControlWindowStandIn& operator=(const ControlWindowStandIn&) = delete;
    HWND window() const { return window_; }
    bool closeRequested() const { return closeRequested_; }

  private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    std::function<void()> onClose_;
    HWND window_ = nullptr;
    bool closeRequested_ = false;
};

extern const char kTestPublicKey[];  // the public half of the build's test key

// Runs the real worker against a real updater window of this process.
struct WorkerRun {
    UpdaterOptions options;
    bool assumeYes = false;
    bool visible = false;
    // Called once when the worker asks; gets the window.
    std::function<void(HWND)> onAsking;
    // Called once when the download has started.
    std::function<void(HWND)> onDownloading;
    // Called every few milliseconds while the worker runs.
    std::function<void()> onPoll;
    std::chrono::milliseconds limit{60000};
};
struct WorkerResult {
    UpdateStatus status;
    bool windowClosed = false;  // the window went away before the worker ended
    bool finished = false;      // the worker ended within the limit
    std::set<UpdatePhase> phasesSeen;
    std::set<std::wstring> messagesSeen;
};
WorkerResult RunWorker(const WorkerRun& run);
UpdaterOptions OptionsFor(const std::wstring& baseUrl, const std::wstring& appPath);

// A program started for a test and ended (by its id) at the end of the test.
class ChildProcess {
  public:
    ChildProcess(const std::wstring& exe, const std::wstring& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    HANDLE handle() const { return process_; }
    bool WaitExit(std::chrono::milliseconds limit);
    HWND FindWindowOfClass(const wchar_t* className) const;

  private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Top-level window of a class that belongs to the given process.
HWND FindProcessWindow(DWORD processId, const wchar_t* className);
// Ends every process that shows a control window of the main program's class.
void CloseFakePrograms();

// Screen pixels of a window's rectangle (32-bit BGRA rows, top-down).
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t At(int x, int y) const {
        return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
    }
};
Capture CaptureWindow(HWND window);
// Waits until a real updater window (of any process) shows what its painting
// code draws for status; saves the capture as <shot>.png either way, and
// <shot>-expected.png when it never matched.
bool WaitForStatusPicture(HWND window, const UpdateStatus& status, const std::wstring& shot,
                          std::chrono::milliseconds limit);
bool SavePng(const Capture& capture, const std::wstring& path);
std::wstring ScreenshotPath(const std::wstring& name);

}  // namespace tpt::test
