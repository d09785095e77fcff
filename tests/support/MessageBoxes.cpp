/*
 * Polls the top-level windows of another process until a visible dialog with some text appears,
 * and answers it with posted messages. The enumeration callbacks hand back their results through
 * the LPARAM: FindDialog fills a Search, CollectStatic a list of texts. A dialog whose static
 * texts are all still empty counts as not found yet, and the polling goes on.
 */
#include "support/MessageBoxes.h"

#include <vector>

namespace tpt::test {

namespace {

std::wstring TextOf(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    // The extra character is room for the terminator; the resize below cuts the text to what was
    // really copied, which is nothing on failure.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

struct Search {
    DWORD processId;
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    // "#32770" is the system's window class for dialogs, so another dialog of the process matches
    // as well as a message box.
    if (pid == search->processId && ::IsWindowVisible(hwnd) && wcscmp(cls, L"#32770") == 0) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM param) {
    auto* texts = reinterpret_cast<std::vector<std::wstring>*>(param);
    wchar_t cls[64] = {};
    ::GetClassNameW(child, cls, 64);
    if (_wcsicmp(cls, L"Static") == 0) {
        std::wstring text = TextOf(child);
        if (!text.empty())
            texts->push_back(text);
    }
    return TRUE;
}

}  // namespace

std::optional<MessageBoxInfo> WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    // The test comes after the body, so a timeout of 0 still looks once.
    do {
        Search search{processId};
        ::EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            MessageBoxInfo info;
            info.window = search.found;
            info.title = TextOf(search.found);
            std::vector<std::wstring> texts;
            ::EnumChildWindows(search.found, CollectStatic, reinterpret_cast<LPARAM>(&texts));
            // The message is the longest static text (the icon is a static without text).
            for (const auto& t : texts) {
                if (t.size() > info.text.size())
                    info.text = t;
            }
            if (!info.text.empty())
                return info;
        }
        ::Sleep(20);
    } while (::GetTickCount64() < deadline);
    return std::nullopt;
}

// Posting returns at once, without waiting for the box to close. A box with no child of id IDOK is
// closed instead.
void PressOk(HWND messageBox) {
    HWND ok = ::GetDlgItem(messageBox, IDOK);
    if (ok) {
        ::PostMessageW(messageBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(ok));
    } else {
        ::PostMessageW(messageBox, WM_CLOSE, 0, 0);
    }
}

}  // namespace tpt::test
