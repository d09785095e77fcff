#pragma once
// The updater's command line: its switches and the quoting of the values it
// hands to its own elevated copy.

#include <string>

#include "common/StrUtil.h"  // QuoteArgument

namespace tpt {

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

// Whether appPath names the same file as besideUpdater (the program next to the
// updater), both taken as full paths (".", ".." and "/" resolved) and compared
// without regard to case. An elevated updater replaces no other file: any program
// of the user could start it with an --app of its choosing.
bool IsProgramBesideUpdater(const std::wstring& appPath, const std::wstring& besideUpdater);

// The status an elevated updater shows when --app names another file.
extern const wchar_t kForeignAppRefusedText[];

}  // namespace tpt
