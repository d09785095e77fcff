#include "updater/CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include "common/WinHandles.h"

namespace tpt {

std::wstring QuoteArgument(const std::wstring& value) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : value) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // 2n backslashes and \" come back as n backslashes and a quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes before the closing quote must not escape it.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring ElevatedParameters(const std::wstring& baseUrl, const std::wstring& appPath) {
    return L"--yes --url " + QuoteArgument(baseUrl) + L" --app " + QuoteArgument(appPath);
}

void ApplyCommandLine(const wchar_t* commandLine, UpdaterArguments& args) {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return;
    UniqueLocalMem owner(reinterpret_cast<HLOCAL>(argv));
    for (int i = 1; i < count; ++i) {
        const wchar_t* arg = argv[i];
        bool isUrl = ::lstrcmpiW(arg, L"--url") == 0;
        bool isApp = ::lstrcmpiW(arg, L"--app") == 0;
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

}  // namespace tpt
