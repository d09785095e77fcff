#pragma once
// The updater's command line: its switches and the quoting of the values it
// hands to its own elevated copy.

#include <string>

namespace tpt {

// value in double quotes, escaped so that CommandLineToArgvW gives back
// exactly value: backslashes before a quote and at the end are doubled,
// quotes are escaped with a backslash.
std::wstring QuoteArgument(const std::wstring& value);

// "--yes --url <baseUrl> --app <appPath>" with both values quoted.
std::wstring ElevatedParameters(const std::wstring& baseUrl, const std::wstring& appPath);

struct UpdaterArguments {
    std::wstring baseUrl;
    std::wstring appPath;
    bool assumeYes = false;
};

// Applies the switches of a whole command line (program name first) to args,
// which holds the defaults. Unknown arguments and switches without a value
// are skipped; names are compared without regard to case.
void ApplyCommandLine(const wchar_t* commandLine, UpdaterArguments& args);

}  // namespace tpt
