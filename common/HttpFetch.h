#pragma once
// Synchronous HTTP(S) GET over WinHTTP. Every failure is a false result and
// one complete Chinese sentence in `error`.

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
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

std::optional<UrlParts> SplitUrl(const std::wstring& url);
// Send and receive timeouts are max(timeoutMs, 10000); resolve and connect timeouts timeoutMs.
struct HttpTimeouts {
    int resolve, connect, send, receive;
};
HttpTimeouts TimeoutsFor(int timeoutMs) noexcept;

bool OpenGetRequest(const std::wstring& url, int timeoutMs, HttpHandles& handles,
                    std::wstring& error, uint32_t& statusCode, uint64_t& contentLength);
bool ReadResponseBody(HINTERNET request, std::vector<uint8_t>& bytes, std::wstring& error);
// Also fails when the body ends before the announced Content-Length.
bool HttpGetText(const std::wstring& url, std::wstring& text, std::wstring& error, int timeoutMs);
std::wstring Utf8ToWide(const uint8_t* bytes, size_t size);
inline std::wstring Utf8ToWide(const std::vector<uint8_t>& bytes) {
    return Utf8ToWide(bytes.data(), bytes.size());
}
std::string WideToUtf8(const std::wstring& text);

}  // namespace tpt
