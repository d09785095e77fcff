#pragma once
// The controls of the tool's page-number prompt (class "TamberPptToolInput"),
// found from outside its window: in-process tests and end-to-end ones drive it.

#include <windows.h>

namespace tpt::test {

inline constexpr wchar_t kPagePromptClass[] = L"TamberPptToolInput";

struct PagePromptControls {
    HWND window = nullptr;
    HWND label = nullptr;   // the Static
    HWND edit = nullptr;    // the Edit
    HWND ok = nullptr;      // the Button with id IDOK
    HWND cancel = nullptr;  // the Button with id IDCANCEL
};

// Null members for controls it does not have.
PagePromptControls PagePromptControlsOf(HWND prompt);

}  // namespace tpt::test
