#pragma once
// Synchronous HTTP(S) GET over WinHTTP. Every failure is a false result and
// one complete Chinese sentence in `error`.

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/WinHandles.h"

namespace tpt {

struct UrlParts {
    std::wstring host;
    std::wstring path;  // path + query ("?" included); "/" when both are empty
    uint16_t port = 0;
    bool secure = false;
};

// The three handles of one request; they close request, connection, session
// in that order (members are destroyed in reverse order of declaration).
struct HttpHandles {
    UniqueInternet session;
    UniqueInternet connection;
    UniqueInternet request;
    void Close() noexcept {
        request.reset();
        connection.reset();
        session.reset();
    }
    ~HttpHandles() { Close(); }
};

extern const wchar_t kHttpUserAgent[];  // TamberPptTool-Updater/1.0

// A synchronous session with the user agent: the automatic proxy where
// WinHttpOpen takes it, else the default one. accessType, when given,
// receives the type used.
HINTERNET OpenHttpSession(DWORD* accessType) noexcept;

std::optional<UrlParts> SplitUrl(const std::wstring& url);
// Send and receive timeouts are max(timeoutMs, 10000); resolve and connect timeouts timeoutMs.
struct HttpTimeouts {
    int resolve, connect, send, receive;
};
HttpTimeouts TimeoutsFor(int timeoutMs) noexcept;

bool OpenGetRequest(const std::wstring& url, int timeoutMs, HttpHandles& handles,
                    std::wstring& error, uint32_t& statusCode, uint64_t& contentLength);

// Called before the first piece of a body with (0, announced) and after each
// piece with the bytes received so far; announced is 0 without Content-Length.
using ProgressCallback = std::function<void(uint64_t received, uint64_t announced)>;

// Where a response body goes, piece by piece.
class BodySink {
  public:
    virtual ~BodySink() = default;
    // Takes one piece; false stops the read, with the reason in error.
    virtual bool Take(const uint8_t* data, size_t size, std::wstring& error) = 0;
};

class MemorySink final : public BodySink {
  public:
    explicit MemorySink(std::vector<uint8_t>& bytes) noexcept : bytes_(bytes) {}
    bool Take(const uint8_t* data, size_t size, std::wstring& error) override;

  private:
    std::vector<uint8_t>& bytes_;
};

// Appends to a file the caller opened for writing and closes.
class FileSink final : public BodySink {
  public:
    explicit FileSink(HANDLE file) noexcept : file_(file) {}
    // A failed or short write: "写磁盘失败（错误码 " + code + "）".
    bool Take(const uint8_t* data, size_t size, std::wstring& error) override;

  private:
    HANDLE file_;
};

// What the caller bounds a body by.
struct BodyLimits {
    // Most bytes the body may have; 0 for no bound. A larger Content-Length
    // fails before anything is read, a body that runs past it stops at once.
    uint64_t maxBytes = 0;
    // Checked before each piece; a set flag stops the read.
    const std::atomic<bool>* cancel = nullptr;
    ProgressCallback progress;
};

struct BodyRules {
    // First word of every error text: "读取" for texts, "下载" for downloads
    // ("读取中断（错误码 …）", "下载不完整（收到 …）").
    const wchar_t* verb = L"读取";
    // The Content-Length; a body of another length fails. 0: not announced.
    uint64_t announced = 0;
    BodyLimits limits;
};

// False, with the text, when the announced length is above the bound.
bool AnnouncedWithinLimit(const BodyRules& rules, std::wstring& error);
// The one read loop of every response body. received counts the bytes the
// sink took, also after a failure.
bool ReadBody(HINTERNET request, BodySink& sink, const BodyRules& rules, uint64_t& received,
              std::wstring& error);

// Appends the whole body to bytes, whatever length was announced.
bool ReadResponseBody(HINTERNET request, std::vector<uint8_t>& bytes, std::wstring& error);
// Also fails when the body ends before the announced Content-Length, and,
// with maxBytes set, when it is longer than that.
bool HttpGetText(const std::wstring& url, std::wstring& text, std::wstring& error, int timeoutMs,
                 uint64_t maxBytes = 0);
std::wstring Utf8ToWide(const uint8_t* bytes, size_t size);
inline std::wstring Utf8ToWide(const std::vector<uint8_t>& bytes) {
    return Utf8ToWide(bytes.data(), bytes.size());
}
std::string WideToUtf8(const std::wstring& text);

}  // namespace tpt
