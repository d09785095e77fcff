/*
 * Fetches a URL with a blocking WinHTTP GET and hands the body, block by block, to a sink that
 * keeps it in memory or writes it to a file. OpenGetRequest must succeed first: it fills the
 * handles, the status and the announced length, and ReadBody then pulls the body from the request
 * handle under the caller's size limit, cancel flag and progress callback. HttpGetText runs both
 * steps and converts the result from UTF-8. Failures come back as false with a message ready to
 * show to the user.
 */
#include "common/HttpFetch.h"

#include <algorithm>

namespace tpt {
namespace {

// Adds the closing full-width bracket, so the prefix has to contain the opening one.
std::wstring WithCode(const wchar_t* prefix, DWORD code) {
    return std::wstring(prefix) + std::to_wstring(code) + L"）";
}

}  // namespace

const wchar_t kHttpUserAgent[] = L"TamberPptTool-Updater/1.0";

HINTERNET OpenHttpSession(DWORD* accessType) noexcept {
    // The system's own proxy choice (settings, PAC script, WPAD) where
    // Windows offers it (8.1 on); older systems refuse the type.
    const DWORD types[] = {WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY};
    for (DWORD type : types) {
        HINTERNET session =
            ::WinHttpOpen(kHttpUserAgent, type, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (session) {
            // Written only on success: when both types are refused the caller's variable keeps its
            // old value.
            if (accessType)
                *accessType = type;
            return session;
        }
    }
    return nullptr;
}

std::optional<UrlParts> SplitUrl(const std::wstring& url) {
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    wchar_t extra[1024] = {};
    URL_COMPONENTS components{};
    components.dwStructSize = sizeof(components);
    // The lengths go in as buffer capacities and come back as character counts without the
    // terminator. A part too long for its buffer makes the split fail instead of being cut.
    components.lpszHostName = host;
    components.dwHostNameLength = 256;
    components.lpszUrlPath = path;
    components.dwUrlPathLength = 2048;
    components.lpszExtraInfo = extra;
    components.dwExtraInfoLength = 1024;
    if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &components)) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.host.assign(host, components.dwHostNameLength);
    parts.path.assign(path, components.dwUrlPathLength);
    // The request call takes path and query as one string: /a and ?b=1 become /a?b=1.
    parts.path.append(extra, components.dwExtraInfoLength);
    if (parts.path.empty())
        parts.path = L"/";
    parts.secure = components.nScheme == INTERNET_SCHEME_HTTPS;
    parts.port = components.nPort;
    return parts;
}

HttpTimeouts TimeoutsFor(int timeoutMs) noexcept {
    // The transfer steps get at least ten seconds however short the caller's timeout is: 3000
    // gives 3000 for resolve and connect but 10000 for send and receive, while 15000 gives 15000
    // for all four.
    const int transfer = std::max(timeoutMs, 10000);
    return HttpTimeouts{timeoutMs, timeoutMs, transfer, transfer};
}

// The handles belong to the caller and must stay open until the body has been read. Any status but
// 200 returns false, yet statusCode and contentLength are already set by then; failures before the
// headers arrive leave both as they were.
bool OpenGetRequest(const std::wstring& url, int timeoutMs, HttpHandles& handles,
                    std::wstring& error, uint32_t& statusCode, uint64_t& contentLength) {
    std::optional<UrlParts> parts = SplitUrl(url);
    if (!parts) {
        error = L"网址解析失败：" + url;
        return false;
    }

    handles.session.reset(OpenHttpSession(nullptr));
    if (!handles.session) {
        error = L"WinHTTP 初始化失败";
        return false;
    }

    const HttpTimeouts timeouts = TimeoutsFor(timeoutMs);
    ::WinHttpSetTimeouts(handles.session.get(), timeouts.resolve, timeouts.connect, timeouts.send,
                         timeouts.receive);

    handles.connection.reset(
        ::WinHttpConnect(handles.session.get(), parts->host.c_str(), parts->port, 0));
    if (!handles.connection) {
        error = L"连不上 " + parts->host;
        return false;
    }

    handles.request.reset(::WinHttpOpenRequest(
        handles.connection.get(), L"GET", parts->path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, parts->secure ? WINHTTP_FLAG_SECURE : 0));
    if (!handles.request) {
        error = L"请求创建失败";
        return false;
    }

    if (!::WinHttpSendRequest(handles.request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        // Fetched before the message is built, since the string work could change the thread's
        // last error.
        const DWORD code = ::GetLastError();
        error = WithCode(L"发送请求失败（错误码 ", code);
        return false;
    }

    if (!::WinHttpReceiveResponse(handles.request.get(), nullptr)) {
        const DWORD code = ::GetLastError();
        error = WithCode(L"收响应失败（错误码 ", code);
        return false;
    }

    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!::WinHttpQueryHeaders(
            handles.request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        error = L"拿不到状态码";
        return false;
    }
    statusCode = status;

    wchar_t lengthText[64] = {};
    DWORD lengthSize = sizeof(lengthText) - sizeof(wchar_t);  // room for the terminator
    // Zero stands for a length the server did not announce, as with a chunked reply. The header is
    // read as text because WinHTTP's plain number query yields 32 bits, too few for 4 GiB and
    // more.
    contentLength = 0;
    if (::WinHttpQueryHeaders(handles.request.get(), WINHTTP_QUERY_CONTENT_LENGTH,
                              WINHTTP_HEADER_NAME_BY_INDEX, lengthText, &lengthSize,
                              WINHTTP_NO_HEADER_INDEX)) {
        uint64_t value = 0;
        for (const wchar_t* p = lengthText; *p >= L'0' && *p <= L'9'; ++p) {
            value = value * 10 + static_cast<uint64_t>(*p - L'0');
        }
        contentLength = value;
    }

    if (statusCode != 200) {
        error = L"服务器返回 HTTP " + std::to_wstring(statusCode);
        if (statusCode == 404)
            error += L"（文件还没传上去？）";
        return false;
    }
    return true;
}

bool MemorySink::Take(const uint8_t* data, size_t size, std::wstring&) {
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
}

bool FileSink::Take(const uint8_t* data, size_t size, std::wstring& error) {
    DWORD written = 0;
    // A short write is a failure too. The cast loses nothing for blocks from ReadBody, whose sizes
    // are DWORDs.
    if (!::WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) || written != size) {
        const DWORD code = ::GetLastError();
        error = WithCode(L"写磁盘失败（错误码 ", code);
        return false;
    }
    return true;
}

bool AnnouncedWithinLimit(const BodyRules& rules, std::wstring& error) {
    // A limit of 0 means none. An unannounced body passes here, and the check on each block in
    // ReadBody bounds it instead.
    const uint64_t limit = rules.limits.maxBytes;
    if (limit == 0 || rules.announced <= limit)
        return true;
    error = std::wstring(rules.verb) + L"内容过大（服务器报 " + std::to_wstring(rules.announced) +
            L" 字节，上限 " + std::to_wstring(limit) + L" 字节）";
    return false;
}

// Loops over query, limit check, read and sink until WinHTTP reports nothing more. received counts
// only bytes the sink has accepted, so it is also right after a failure.
bool ReadBody(HINTERNET request, BodySink& sink, const BodyRules& rules, uint64_t& received,
              std::wstring& error) {
    const std::wstring verb = rules.verb;
    const BodyLimits& limits = rules.limits;
    received = 0;
    if (!AnnouncedWithinLimit(rules, error))
        return false;
    if (limits.progress)
        limits.progress(0, rules.announced);
    std::vector<uint8_t> buffer;
    for (;;) {
        // Looked at once per block: a cancel during a blocking WinHTTP call takes effect only
        // after that call returns.
        if (limits.cancel && limits.cancel->load()) {
            error = verb + L"已取消";
            return false;
        }
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request, &available)) {
            const DWORD code = ::GetLastError();
            error = WithCode((verb + L"中断（错误码 ").c_str(), code);
            return false;
        }
        if (available == 0)
            break;
        // Whatever is waiting is body: past the bound, nothing more is taken.
        if (limits.maxBytes != 0 && available > limits.maxBytes - received) {
            // With a limit of 100 and 90 received, 20 waiting bytes exceed the 10 left and the
            // read stops. received never passes the limit, so the subtraction cannot wrap.
            error = verb + L"内容过大（超过上限 " + std::to_wstring(limits.maxBytes) +
                    L" 字节，已停止）";
            return false;
        }
        buffer.assign(available, 0);
        DWORD read = 0;
        if (!::WinHttpReadData(request, buffer.data(), available, &read)) {
            const DWORD code = ::GetLastError();
            error = WithCode((verb + L"失败（错误码 ").c_str(), code);
            return false;
        }
        if (read == 0)
            break;
        if (!sink.Take(buffer.data(), read, error))
            return false;
        received += read;
        if (limits.progress)
            limits.progress(received, rules.announced);
    }
    // A connection closed before the announced length ends the body without a
    // WinHTTP error on some systems; a cut body must not pass for the whole one.
    if (rules.announced != 0 && received != rules.announced) {
        // More bytes than announced fail here as well; without an announced length there is
        // nothing to compare.
        error = verb + L"不完整（收到 " + std::to_wstring(received) + L" / " +
                std::to_wstring(rules.announced) + L" 字节）";
        return false;
    }
    return true;
}

bool ReadResponseBody(HINTERNET request, std::vector<uint8_t>& bytes, std::wstring& error) {
    MemorySink sink(bytes);
    uint64_t received = 0;
    return ReadBody(request, sink, BodyRules{}, received, error);
}

// text is assigned only after the whole body has arrived, so a failed fetch leaves the caller's
// string untouched.
bool HttpGetText(const std::wstring& url, std::wstring& text, std::wstring& error, int timeoutMs,
                 uint64_t maxBytes) {
    HttpHandles handles;
    std::wstring failure;
    uint32_t status = 0;
    uint64_t length = 0;
    if (!OpenGetRequest(url, timeoutMs, handles, failure, status, length)) {
        error = failure;
        return false;
    }
    std::vector<uint8_t> bytes;
    MemorySink sink(bytes);
    BodyRules rules;
    rules.announced = length;
    rules.limits.maxBytes = maxBytes;
    uint64_t received = 0;
    if (!ReadBody(handles.request.get(), sink, rules, received, failure)) {
        error = failure;
        return false;
    }
    // The body is complete in memory, so the connection need not stay open during the conversion.
    handles.Close();
    text = Utf8ToWide(bytes);
    return true;
}

std::wstring Utf8ToWide(const uint8_t* bytes, size_t size) {
    // The API takes the length as an int and rejects zero, so both ends are caught before the
    // cast.
    if (size == 0 || size > 0x7FFFFFFF)
        return {};
    const char* source = reinterpret_cast<const char*>(bytes);
    const int length = static_cast<int>(size);
    // The first call only measures, the second fills. The explicit length keeps a terminator out
    // of the count: the three bytes of 年 give 1. With no flags set, malformed bytes become
    // replacement characters and do not fail the call.
    int count = ::MultiByteToWideChar(CP_UTF8, 0, source, length, nullptr, 0);
    if (count <= 0)
        return {};
    std::wstring text(static_cast<size_t>(count), L'\0');
    count = ::MultiByteToWideChar(CP_UTF8, 0, source, length, text.data(), count);
    if (count <= 0)
        return {};
    text.resize(static_cast<size_t>(count));
    return text;
}

std::string WideToUtf8(const std::wstring& text) {
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return {};
    const int length = static_cast<int>(text.size());
    // Measured and filled in two calls, as in Utf8ToWide. The last two arguments must be null for
    // CP_UTF8, or the call fails.
    int count =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), length, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return {};
    std::string bytes(static_cast<size_t>(count), '\0');
    count = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), length, bytes.data(), count, nullptr,
                                  nullptr);
    if (count <= 0)
        return {};
    bytes.resize(static_cast<size_t>(count));
    return bytes;
}

}  // namespace tpt
