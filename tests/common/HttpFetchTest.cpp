/*
 * Checks the HTTP client against live loopback servers, down to exact bytes, lengths, status codes
 * and error sentences. A test usually puts a file into the server's folder with Serve, then asks
 * for it through Fetch, ReadInto or HttpGetText; parts of the URL choose how the server
 * misbehaves. Fetch and ReadInto split opening from reading, so a test can tell which step failed,
 * while HttpGetText covers both and the decoding. The served folder is shared and names such as
 * large.bin come back with other contents, so a test serves its own version first. The HTTPS tests
 * also need a test CA, added once for their suite.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "EnvironmentOverride.h"
#include "TempFolder.h"
#include "common/HttpFetch.h"
#include "common/WinHandles.h"

// These tests talk to the loopback servers of tests/fixtures/http/with_servers.py,
// which passes their ports in the environment.

namespace tpt {
namespace {

using test::EnvironmentValue;

// The port stays text because it is only joined into URLs. An empty result is what SetUp takes as
// a missing server.
std::wstring Port(const wchar_t* variable) {
    return EnvironmentValue(variable);
}
std::wstring Http() {
    return L"http://127.0.0.1:" + Port(L"TPT_HTTP_PORT");
}
// The host is the name localhost, not the address, because a certificate is checked against the
// host in the URL.
std::wstring Https() {
    return L"https://localhost:" + Port(L"TPT_HTTPS_PORT");
}

std::wstring Served(const std::wstring& name) {
    return EnvironmentValue(L"TPT_HTTP_ROOT") + L"\\" + name;
}

// Replaces an earlier file of that name. Binary mode keeps "\n" one byte, so "1.4.2\n" is
// announced as 6 bytes, and the stream closes on return, before the request that follows.
void Serve(const std::wstring& name, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(Served(name)), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Built from the whole range, so zero bytes inside a body are kept and compared too.
std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// The outcome of opening and of reading, kept apart. Status and contentLength can be filled
// although opened is false: a 404 reply leaves its code and the length of its error page here.
struct Fetched {
    bool opened = false;
    bool read = false;
    std::wstring error;
    uint32_t status = 0;
    uint64_t contentLength = 0;
    std::vector<uint8_t> body;
};

// Reads the body only when the request was opened, so read stays false after a failed opening. The
// handles live until the return, which keeps the request open during the read.
Fetched Fetch(const std::wstring& url, int timeoutMs = 5000) {
    Fetched f;
    HttpHandles handles;
    f.opened = OpenGetRequest(url, timeoutMs, handles, f.error, f.status, f.contentLength);
    if (f.opened)
        f.read = ReadResponseBody(handles.request.get(), f.body, f.error);
    return f;
}

class HttpFetchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a start without the
        // servers gives this hint and not a row of connection errors.
        ASSERT_FALSE(Port(L"TPT_HTTP_PORT").empty())
            << "run this program through tests/fixtures/http/with_servers.py";
    }
};

// The fields after ok are compared only for a URL that should split; refused ones leave them
// empty.
struct SplitCase {
    std::wstring url;
    bool ok;
    std::wstring host, path;
    uint16_t port;
    bool secure;
};

// Without a port the scheme decides: 443 for https, 80 for http. A missing path becomes "/", the
// query stays with the path, and the host keeps its letter case. A host of 256 characters is
// refused, as are other schemes and a bare file name.
TEST(SplitUrl, HostPathQueryPortAndScheme) {
    const SplitCase cases[] = {
        {L"https://update.example.com/ppt/v.txt?x=1&y=2", true, L"update.example.com",
         L"/ppt/v.txt?x=1&y=2", 443, true},
        {L"http://127.0.0.1:8080", true, L"127.0.0.1", L"/", 8080, false},
        {L"http://localhost/", true, L"localhost", L"/", 80, false},
        {L"https://localhost:8443/?q", true, L"localhost", L"/?q", 8443, true},
        {L"HTTPS://Example.com/A", true, L"Example.com", L"/A", 443, true},
        {L"v.txt", false, L"", L"", 0, false},
        {L"", false, L"", L"", 0, false},
        {L"ftp://example.com/v.txt", false, L"", L"", 0, false},
        {L"http://" + std::wstring(256, L'h') + L"/v.txt", false, L"", L"", 0, false},
    };
    for (const SplitCase& c : cases) {
        // Cut to 60 characters so that the URL with the very long host does not flood the trace.
        SCOPED_TRACE(testing::PrintToString(c.url.substr(0, 60)));
        std::optional<UrlParts> parts = SplitUrl(c.url);
        // Has to be fatal: past this point a URL without parts is an expected refusal and is
        // skipped.
        ASSERT_EQ(parts.has_value(), c.ok);
        if (!parts)
            continue;
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->path, c.path);
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->secure, c.secure);
    }
}

// Resolve and connect take the caller's value as it is; send and receive are raised to 10000 when
// it is lower. So 1000 gives 1000, 1000, 10000, 10000, and 15000 stays 15000 for all four.
TEST(TimeoutsFor, SendAndReceiveNeverBelowTenSeconds) {
    struct Case {
        int timeoutMs, resolve, connect, send, receive;
    };
    const Case cases[] = {
        {5000, 5000, 5000, 10000, 10000},    {15000, 15000, 15000, 15000, 15000},
        {60000, 60000, 60000, 60000, 60000}, {10000, 10000, 10000, 10000, 10000},
        {1000, 1000, 1000, 10000, 10000},
    };
    for (const Case& c : cases) {
        HttpTimeouts t = TimeoutsFor(c.timeoutMs);
        EXPECT_EQ(t.resolve, c.resolve) << c.timeoutMs;
        EXPECT_EQ(t.connect, c.connect) << c.timeoutMs;
        EXPECT_EQ(t.send, c.send) << c.timeoutMs;
        EXPECT_EQ(t.receive, c.receive) << c.timeoutMs;
    }
}

struct BodyCase {
    const char* name;
    std::wstring urlTail;  // after the server address
    std::string body;
    // 0 stands both for a length the server did not announce and for an empty file, so it cannot
    // tell the two apart.
    uint64_t contentLength;
};

TEST_F(HttpFetchTest, BodiesAreReadToTheirEnd) {
    std::string large(300000, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is 1792 + 1, which is 1 after the cast. A lost or doubled block of that size therefore
    // changes the body.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 251);
    Serve(L"v.txt", "1.4.2\n");
    Serve(L"large.bin", large);
    Serve(L"empty.txt", "");
    const BodyCase cases[] = {
        {"WithLength", L"/v.txt", "1.4.2\n", 6},
        {"LargeWithLength", L"/large.bin", large, large.size()},
        {"LargeWithoutLength", L"/large.bin?fault=nolength", large, 0},
        {"Chunked", L"/-/chunked/large.bin", large, 0},
        {"Empty", L"/empty.txt", "", 0},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fetched f = Fetch(Http() + c.urlTail);
        ASSERT_TRUE(f.opened) << testing::PrintToString(f.error);
        EXPECT_TRUE(f.read) << testing::PrintToString(f.error);
        EXPECT_EQ(f.status, 200u);
        EXPECT_EQ(f.contentLength, c.contentLength);
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 300000 raw bytes.
        EXPECT_TRUE(Bytes(f.body) == c.body) << "body of " << f.body.size() << " bytes";
    }
}

TEST_F(HttpFetchTest, TextKeepsTheByteOrderMarkAndIsAssignedOnlyOnSuccess) {
    // The literal is split because a hex escape takes every hex digit after it: "\xBF1" would be
    // read as one escape.
    Serve(L"bom.txt",
          "\xEF\xBB\xBF"
          "1.4.2\r\n\xE7\x89\x88");
    // Both strings start filled, so a success that touches error, or a failure that touches text,
    // shows up.
    std::wstring text = L"old", error = L"untouched";
    EXPECT_TRUE(HttpGetText(Http() + L"/bom.txt", text, error, 5000));
    EXPECT_EQ(text, L"\uFEFF1.4.2\r\n\u7248");
    EXPECT_EQ(error, L"untouched");

    text = L"untouched";
    EXPECT_FALSE(HttpGetText(Http() + L"/missing.txt", text, error, 5000));
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(error, L"服务器返回 HTTP 404（文件还没传上去？）");

    // 0xFF cannot occur in UTF-8. It is decoded to U+FFFD and the call still succeeds, so damaged
    // text reaches the caller as text and not as an error.
    Serve(L"bad.txt",
          "1.\xFF"
          "2");
    EXPECT_TRUE(HttpGetText(Http() + L"/bad.txt", text, error, 5000));
    EXPECT_EQ(text, L"1.\uFFFD2");
}

TEST_F(HttpFetchTest, RequestsPathWithQueryOnTheGivenPortWithOwnUserAgent) {
    std::wstring text, error;
    ASSERT_TRUE(HttpGetText(Http() + L"/echo/a%20b/c.txt?x=1&y=%C3%A9", text, error, 5000))
        << testing::PrintToString(error);
    // The server echoes the request it received, which proves that the escapes %20 and %C3%A9 go
    // out as written, neither decoded nor escaped again.
    EXPECT_EQ(text, L"GET /echo/a%20b/c.txt?x=1&y=%C3%A9\nUser-Agent: TamberPptTool-Updater/1.0\n");

    // No path at all asks for "/".
    ASSERT_TRUE(HttpGetText(Http() + L"/__reset", text, error, 5000));
    // The request itself fails, so the server's log is the only witness of the path. The log was
    // reset just before and lists neither the reset nor its own reading, hence exactly one line.
    EXPECT_FALSE(HttpGetText(Http(), text, error, 5000));
    ASSERT_TRUE(HttpGetText(Http() + L"/__log", text, error, 5000));
    EXPECT_EQ(text, L"GET /\n");
}

struct FailureCase {
    const char* name;
    std::wstring url;
    std::wstring error;
    uint32_t status;  // left at 0 when no status line arrived
    // Length of the error reply's own body, read from its header even though the status is
    // refused.
    uint64_t contentLength;
};

// Only status 200 opens a request: 203 is refused like 500, although it is a success code. The 404
// sentence carries an extra hint, and a URL that cannot be split is quoted in the error.
TEST_F(HttpFetchTest, FailuresAreOneSentence) {
    // A port where no server answers, so the failure comes from connecting and no status is set.
    const std::wstring closed = L"http://127.0.0.1:" + Port(L"TPT_CLOSED_PORT") + L"/v.txt";
    const FailureCase cases[] = {
        {"NotFound", Http() + L"/nothing-here.txt", L"服务器返回 HTTP 404（文件还没传上去？）", 404,
         10},
        {"NotFoundByFault", Http() + L"/v.txt?fault=404",
         L"服务器返回 HTTP 404（文件还没传上去？）", 404, 30},
        {"ServerError", Http() + L"/-/500/v.txt", L"服务器返回 HTTP 500", 500, 30},
        {"OtherSuccessCode", Http() + L"/v.txt?fault=203", L"服务器返回 HTTP 203", 203, 30},
        {"NoScheme", L"v.txt", L"网址解析失败：v.txt", 0, 0},
        {"Empty", L"", L"网址解析失败：", 0, 0},
        {"Refused", closed, L"发送请求失败（错误码 12029）", 0, 0},
        {"Dropped", Http() + L"/v.txt?fault=drop", L"收响应失败（错误码 12152）", 0, 0},
    };
    Serve(L"v.txt", "1.4.2\n");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fetched f = Fetch(c.url);
        EXPECT_FALSE(f.opened);
        EXPECT_EQ(f.error, c.error) << testing::PrintToString(f.error);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.contentLength, c.contentLength);
    }
}

// Wine ends such a body without a WinHTTP error; the text must not pass as complete.
TEST_F(HttpFetchTest, BodyCutShortIsNotTakenAsText) {
    Serve(L"large.bin", std::string(200000, 'x'));
    Fetched f = Fetch(Http() + L"/large.bin?fault=short");
    ASSERT_TRUE(f.opened) << testing::PrintToString(f.error);
    EXPECT_EQ(f.contentLength, 200000u);
    // Whether the read itself failed is not checked, because the systems differ in that. What
    // holds on both is that no more than the half that was sent arrives.
    EXPECT_LE(f.body.size(), 100000u);

    std::wstring text = L"untouched", error;
    // The received count has to be compared with the announced length here: 100000 of 200000 is a
    // failure, and the partial text is not handed out.
    EXPECT_FALSE(HttpGetText(Http() + L"/large.bin?fault=short", text, error, 5000));
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(error, L"读取不完整（收到 100000 / 200000 字节）");
}

// The session takes the system's automatic proxy where WinHttpOpen accepts it
// (Windows 8.1 on) and the default one otherwise; loopback requests work
// through either.
TEST_F(HttpFetchTest, SessionUsesTheAutomaticProxyWhereOffered) {
    DWORD type = 0;
    UniqueInternet session(OpenHttpSession(&type));
    ASSERT_TRUE(session);
    EXPECT_TRUE(type == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY ||
                type == WINHTTP_ACCESS_TYPE_DEFAULT_PROXY)
        << type;
    std::printf("[ figures  ] WinHTTP session access type %lu (%s)\n",
                static_cast<unsigned long>(type),
                type == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY ? "automatic proxy" : "default proxy");
    // Where the automatic type is refused, the default one is what remains.
    UniqueInternet automatic(::WinHttpOpen(kHttpUserAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    // Asks WinHttpOpen directly for the automatic type: it must succeed exactly when the session
    // reported that type, so a needless fall back to the default proxy is noticed.
    EXPECT_EQ(static_cast<bool>(automatic), type == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY);

    std::string large(300000, 'p');
    Serve(L"large.bin", large);
    Fetched f = Fetch(Http() + L"/large.bin");
    EXPECT_TRUE(f.read) << testing::PrintToString(f.error);
    EXPECT_TRUE(Bytes(f.body) == large);
}

// One body read with a sink and rules, after the request was opened.
struct Sunk {
    bool opened = false;
    bool read = false;
    std::wstring error;
    // ReadBody's own count, which must match what the sink took.
    uint64_t received = 0;
    // One (received, announced) pair for each progress call, in order.
    std::vector<std::pair<uint64_t, uint64_t>> progress;
};

// Opens the request, then reads its body into the sink while recording the progress. The rules are
// a copy, so the announced length and the wrapped callback set here do not reach the caller, who
// can use the same rules again.
Sunk ReadInto(const std::wstring& url, BodySink& sink, BodyRules rules) {
    Sunk s;
    HttpHandles handles;
    uint32_t status = 0;
    uint64_t length = 0;
    s.opened = OpenGetRequest(url, 5000, handles, s.error, status, length);
    if (!s.opened)
        return s;
    rules.announced = length;
    // Kept before the callback is replaced, and captured by value: calling rules.limits.progress
    // from inside the wrapper would call the wrapper itself.
    ProgressCallback outer = rules.limits.progress;
    rules.limits.progress = [&s, outer](uint64_t received, uint64_t announced) {
        s.progress.emplace_back(received, announced);
        if (outer)
            outer(received, announced);
    };
    s.read = ReadBody(handles.request.get(), sink, rules, s.received, s.error);
    return s;
}

// The bound stops a body announced too large before a byte is taken, and one
// that runs past it without announcing its length before the piece that would
// cross it.
TEST_F(HttpFetchTest, BodyLimitStopsAtOnce) {
    std::string large(300000, 'b');
    Serve(L"large.bin", large);
    struct Case {
        const char* name;
        std::wstring urlTail;
        uint64_t maxBytes;
        bool ok;
        std::wstring error;
        // True where the announced length alone decides, so neither a byte nor a progress call may
        // come first.
        bool nothingTaken;
    };
    // The bound is inclusive: 300000 bytes pass a limit of 300000 and fail one of 299999. Without
    // an announced length the error can name only the limit, not the size.
    const Case cases[] = {
        {"ExactlyAtTheBound", L"/large.bin", 300000, true, L"", false},
        {"AnnouncedAboveTheBound", L"/large.bin", 299999, false,
         L"读取内容过大（服务器报 300000 字节，上限 299999 字节）", true},
        {"UnannouncedRunsPast", L"/large.bin?fault=nolength", 100000, false,
         L"读取内容过大（超过上限 100000 字节，已停止）", false},
        {"UnannouncedWithin", L"/large.bin?fault=nolength", 300000, true, L"", false},
        {"ChunkedRunsPast", L"/-/chunked/large.bin", 1000, false,
         L"读取内容过大（超过上限 1000 字节，已停止）", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        MemorySink sink(bytes);
        BodyRules rules;
        rules.limits.maxBytes = c.maxBytes;
        Sunk s = ReadInto(Http() + c.urlTail, sink, rules);
        ASSERT_TRUE(s.opened) << testing::PrintToString(s.error);
        EXPECT_EQ(s.read, c.ok);
        EXPECT_EQ(s.error, c.error) << testing::PrintToString(s.error);
        EXPECT_LE(bytes.size(), c.maxBytes);
        // A piece that would cross the bound is neither stored nor counted.
        EXPECT_EQ(bytes.size(), s.received);
        if (c.ok) {
            EXPECT_TRUE(Bytes(bytes) == large);
        }
        if (c.nothingTaken) {
            EXPECT_TRUE(bytes.empty());
            EXPECT_TRUE(s.progress.empty()) << "progress reported before the bound was checked";
        }
    }

    // HttpGetText takes the same bound; without one the text has no size limit.
    std::wstring text = L"untouched", error;
    EXPECT_FALSE(HttpGetText(Http() + L"/large.bin", text, error, 5000, 65536));
    EXPECT_EQ(error, L"读取内容过大（服务器报 300000 字节，上限 65536 字节）");
    EXPECT_EQ(text, L"untouched");
    EXPECT_FALSE(HttpGetText(Http() + L"/large.bin?fault=nolength", text, error, 5000, 65536));
    EXPECT_EQ(error, L"读取内容过大（超过上限 65536 字节，已停止）");
    EXPECT_TRUE(HttpGetText(Http() + L"/large.bin", text, error, 5000));
    // Each byte is ASCII, so 300000 bytes become 300000 characters.
    EXPECT_EQ(text.size(), large.size());
}

TEST_F(HttpFetchTest, CancelStopsBeforeTheNextPiece) {
    std::string large(300000, 'c');
    Serve(L"large.bin", large);
    std::atomic<bool> cancel{true};
    std::vector<uint8_t> bytes;
    MemorySink sink(bytes);
    BodyRules rules;
    // The verb begins the error sentences: 下载 here, where the tests of the bound, which leave it
    // unset, get 读取.
    rules.verb = L"下载";
    rules.limits.cancel = &cancel;
    Sunk before = ReadInto(Http() + L"/large.bin", sink, rules);
    EXPECT_FALSE(before.read);
    EXPECT_EQ(before.error, L"下载已取消");
    // Must be empty for the second run as well, which goes into the same sink and compares
    // bytes.size() with its own progress.
    EXPECT_TRUE(bytes.empty());

    // Set after the first piece: nothing more is taken.
    cancel = false;
    // Progress is first reported with 0 bytes, before any piece. Cancelling on that call would
    // stop the read too early, hence the test for more than 0.
    rules.limits.progress = [&cancel](uint64_t received, uint64_t) {
        if (received > 0)
            cancel = true;
    };
    // Half the body, then the server waits: the rest can never be in the first piece.
    Sunk during = ReadInto(Http() + L"/large.bin?fault=stallbody%3D3000", sink, rules);
    EXPECT_FALSE(during.read);
    EXPECT_EQ(during.error, L"下载已取消");
    // The opening report and the one after the first piece; a third would mean that a piece was
    // taken after the cancel.
    ASSERT_EQ(during.progress.size(), 2u);
    EXPECT_EQ(during.progress[0], std::make_pair(uint64_t{0}, uint64_t{300000}));
    EXPECT_EQ(during.progress[1].first, bytes.size());
    EXPECT_LT(bytes.size(), large.size());
}

// Into a file: every piece written, progress after each one, and the write
// failure of a handle that cannot write.
TEST_F(HttpFetchTest, FileSinkWritesEveryPiece) {
    std::string large(300000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 13 + i / 509);
    Serve(L"large.bin", large);
    test::TempFolder dir(L"tpt-sink");
    std::wstring path = dir.Child(L"body.bin");
    // Declared outside the block so that the outcome outlives the file handle.
    Sunk s;
    {
        // Opened without sharing, so the handle has to be closed at the end of this block before
        // the file can be read back.
        UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        FileSink sink(file.get());
        BodyRules rules;
        rules.verb = L"下载";
        s = ReadInto(Http() + L"/-/chunked/large.bin", sink, rules);
    }
    EXPECT_TRUE(s.read) << testing::PrintToString(s.error);
    EXPECT_TRUE(test::ReadWholeFile(path) == large);
    ASSERT_GE(s.progress.size(), 2u);
    EXPECT_EQ(s.progress.front().first, 0u);
    EXPECT_EQ(s.progress.back().first, large.size());
    // Strictly rising: no report comes without new bytes.
    for (size_t i = 1; i < s.progress.size(); ++i)
        EXPECT_GT(s.progress[i].first, s.progress[i - 1].first);

    // A handle opened for reading only makes WriteFile fail with error 5, access denied, without
    // needing a full or broken disk.
    UniqueFile readOnly(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(readOnly);
    FileSink refused(readOnly.get());
    Sunk failed = ReadInto(Http() + L"/large.bin", refused, BodyRules{});
    EXPECT_FALSE(failed.read);
    EXPECT_EQ(failed.error, L"写磁盘失败（错误码 5）") << testing::PrintToString(failed.error);
    // Bytes count as received only after the sink has taken them, so a refused first piece leaves
    // 0.
    EXPECT_EQ(failed.received, 0u);
}

// A server that stops sending: the receive time-out is at least ten seconds even
// when the caller asks for one, and it ends the wait (the server would stall 25 s).
TEST_F(HttpFetchTest, StalledBodyEndsAfterTheReceiveTimeout) {
    Serve(L"large.bin", std::string(200000, 'x'));
    const auto start = std::chrono::steady_clock::now();
    std::wstring text, error;
    // The caller asks for 1000 ms, which TimeoutsFor raises to 10000 for receiving.
    EXPECT_FALSE(HttpGetText(Http() + L"/large.bin?fault=stallbody%3D25000", text, error, 1000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Windows reports the time-out as 12002; Wine passes the socket's 10060 through.
    EXPECT_TRUE(error == L"读取中断（错误码 12002）" || error == L"读取中断（错误码 10060）")
        << testing::PrintToString(error);
    // One second below the ten leaves room for timer differences, yet is far above the 1000 ms
    // asked for.
    EXPECT_GE(elapsed, std::chrono::milliseconds(9000));
}

// The test CA of with_servers.py is trusted for this prefix only while these tests run.
class HttpsFetchTest : public HttpFetchTest {
  protected:
    // Runs once before the suite's first test. A missing or empty CA file leaves added_ false,
    // which SetUp then reports for each test. The bytes are kept because the removal needs them to
    // find the same certificate.
    static void SetUpTestSuite() {
        std::string der = test::ReadWholeFile(EnvironmentValue(L"TPT_TEST_CA_DER"));
        caDer_.assign(der.begin(), der.end());
        if (!caDer_.empty()) {
            added_ = ::CertAddEncodedCertificateToSystemStoreW(L"Root", caDer_.data(),
                                                               static_cast<DWORD>(caDer_.size()));
        }
    }
    // Runs once after the suite's last test and removes only what this run added. A context made
    // from the same bytes serves as the search key for the stored certificate.
    static void TearDownTestSuite() {
        if (!added_)
            return;
        UniqueCertContext ca(::CertCreateCertificateContext(X509_ASN_ENCODING, caDer_.data(),
                                                            static_cast<DWORD>(caDer_.size())));
        ASSERT_TRUE(ca);
        // Wine's system store "Root" is read-only; the certificate added above
        // lives in the registry store behind it, so it is removed from there.
        UniqueRegKey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\SystemCertificates\\Root", 0,
                            KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) {
            FAIL() << "no registry store of trusted roots";
        }
        UniqueCertStore store(::CertOpenStore(CERT_STORE_PROV_REG, 0, 0, 0, key.get()));
        ASSERT_TRUE(store);
        UniqueCertContext found(::CertFindCertificateInStore(
            store.get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ca.get(), nullptr));
        ASSERT_TRUE(found) << "test CA not found again";
        added_ = false;
        // CertDeleteCertificateFromStore frees the context even when it fails, so ownership is
        // released to it; keeping it in the wrapper would free it twice.
        EXPECT_TRUE(::CertDeleteCertificateFromStore(found.release())) << ::GetLastError();
    }
    void SetUp() override {
        // A fatal failure in the base returns only from the base's SetUp, so the check below still
        // runs.
        HttpFetchTest::SetUp();
        ASSERT_TRUE(added_) << "test CA not added (" << caDer_.size() << " bytes)";
    }
    // Static because the suite functions have no object and each test gets a fixture object of its
    // own.
    static inline std::vector<BYTE> caDer_;
    static inline bool added_ = false;
};

TEST_F(HttpsFetchTest, TrustedCertificateServesPathAndQuery) {
    Serve(L"bom.txt",
          "\xEF\xBB\xBF"
          "2.0.1\n");
    std::wstring text, error;
    ASSERT_TRUE(HttpGetText(Https() + L"/echo/ppt/v.txt?channel=beta", text, error, 15000))
        << testing::PrintToString(error);
    EXPECT_EQ(text, L"GET /echo/ppt/v.txt?channel=beta\nUser-Agent: TamberPptTool-Updater/1.0\n");
    ASSERT_TRUE(HttpGetText(Https() + L"/bom.txt", text, error, 15000))
        << testing::PrintToString(error);
    EXPECT_EQ(text, L"\uFEFF2.0.1\n");

    // An error status reads the same over TLS as over plain HTTP.
    Fetched f = Fetch(Https() + L"/-/404/bom.txt", 15000);
    EXPECT_EQ(f.error, L"服务器返回 HTTP 404（文件还没传上去？）");
}

TEST_F(HttpsFetchTest, UntrustedCertificateFails) {
    Serve(L"v.txt", "1.4.2\n");
    // SetUp has made sure that the test CA is trusted by now, so the refusal is due to this
    // server's own certificate and not to a CA that was never added.
    const std::wstring url = L"https://localhost:" + Port(L"TPT_HTTPS_UNTRUSTED_PORT") + L"/v.txt";
    std::wstring text = L"untouched", error;
    EXPECT_FALSE(HttpGetText(url, text, error, 15000));
    EXPECT_EQ(text, L"untouched");
    // Windows reports a failed certificate check as 12175, Wine as a failed secure channel.
    EXPECT_TRUE(error == L"发送请求失败（错误码 12175）" ||
                error == L"发送请求失败（错误码 12157）")
        << testing::PrintToString(error);
}

}  // namespace
}  // namespace tpt
