/*
 * Writes and reads the updater's switches, and tells whether an --app path is the program next to
 * the updater. ElevatedParameters produces what ApplyCommandLine parses, so a switch renamed in
 * one must be renamed in the other.
 */
#include "updater/CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include "common/StrUtil.h"
#include "common/WinHandles.h"

namespace tpt {

std::wstring ElevatedParameters(const std::wstring& baseUrl, const std::wstring& appPath) {
    return L"--yes --url " + QuoteArgument(baseUrl) + L" --app " + QuoteArgument(appPath);
}

void ApplyCommandLine(const wchar_t* commandLine, UpdaterArguments& args) {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return;
    // The array and its strings are one block that LocalFree releases; values are copied into args
    // before that happens.
    UniqueLocalMem owner(reinterpret_cast<HLOCAL>(argv));
    for (int i = 1; i < count; ++i) {
        const wchar_t* arg = argv[i];
        bool isUrl = ::lstrcmpiW(arg, L"--url") == 0;
        bool isApp = ::lstrcmpiW(arg, L"--app") == 0;
        // The next argument is taken as the value whatever it looks like: "--url --yes" sets the
        // URL to "--yes/" and leaves assumeYes alone.
        if ((isUrl || isApp) && i + 1 < count) {
            std::wstring value = argv[++i];
            if (isUrl) {
                if (!value.empty() && value.back() != L'/')
                    value.push_back(L'/');
                args.baseUrl = value;
            } else {
                args.appPath = value;
            }
        } else if (::lstrcmpiW(arg, L"--yes") == 0) {
            args.assumeYes = true;
        }
    }
}

const wchar_t kForeignAppRefusedText[] =
    L"管理员身份下只更新同目录的 TamberPptTool.exe，已拒绝别处的 --app";

namespace {

std::wstring FullPath(const std::wstring& path) {
    if (path.empty())
        return path;
    std::wstring full(MAX_PATH, L'\0');
    // A 300-character result shows the loop: the first call returns 301, the buffer grows to that,
    // and the second call returns 300, which is below the size and ends it.
    for (;;) {
        DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return std::wstring();
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.assign(n, L'\0');  // n is the size needed, terminator included
    }
}

}  // namespace

bool IsProgramBesideUpdater(const std::wstring& appPath, const std::wstring& besideUpdater) {
    const std::wstring a = FullPath(appPath);
    const std::wstring b = FullPath(besideUpdater);
    // A path that could not be resolved matches nothing, not even another such path.
    if (a.empty() || b.empty())
        return false;
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace tpt
