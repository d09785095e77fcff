/*
 * Builds the folder and file names for a show's pictures from text and numbers alone, without
 * touching the disk. A presentation name first loses a known extension, is then sanitised and
 * stripped of leading blanks, and goes behind the time stamp. Page file names are fixed text
 * around a number.
 */
#include "tool/annotations/AnnotationNames.h"

#include <array>
#include <cwchar>
#include <cwctype>

namespace tpt {

namespace {

// Extensions of the files PowerPoint and WPS Presentation open as presentations.
constexpr std::array<std::wstring_view, 13> kPresentationExtensions = {
    L"pptx", L"ppt",  L"pptm", L"ppsx", L"pps", L"ppsm", L"potx",
    L"pot",  L"potm", L"dps",  L"dpt",  L"odp", L"dpss"};

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}

bool IsForbidden(wchar_t c) {
    return c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
}

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Only the last dot counts: "Q1.v2.pptx" becomes "Q1.v2", while "Q1.v2" stays whole because "v2"
// is not a known extension.
std::wstring_view WithoutPresentationExtension(std::wstring_view name) {
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return name;
    const std::wstring_view extension = name.substr(dot + 1);
    for (std::wstring_view known : kPresentationExtensions) {
        if (EqualsIgnoringCase(extension, known))
            return name.substr(0, dot);
    }
    return name;
}

}  // namespace

std::wstring SanitizeFileNamePart(std::wstring_view text, size_t maxLength) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out.push_back(IsForbidden(c) ? L'_' : c);
    if (out.size() > maxLength) {
        size_t cut = maxLength;
        // With a limit of 100, a high surrogate at index 99 would lose its partner, so the cut
        // moves to 99.
        if (cut > 0 && IsHighSurrogate(out[cut - 1]))
            --cut;
        out.resize(cut);
    }
    // Trimmed after the cut, because cutting can itself leave a blank or dot at the end.
    while (!out.empty() && (out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out;
}

std::wstring PresentationTitle(std::wstring_view presentationName) {
    std::wstring title = SanitizeFileNamePart(WithoutPresentationExtension(presentationName));
    // Leading blanks would make the folder name look cut.
    size_t start = 0;
    while (start < title.size() && title[start] == L' ')
        ++start;
    title.erase(0, start);
    // A name of just ".pptx" is empty by now and gets the unnamed title.
    return title.empty() ? std::wstring(kUnnamedPresentation) : title;
}

std::wstring ShowFolderName(const ShowMinute& started, std::wstring_view presentationName) {
    wchar_t stamp[32];
    // A dot parts hour and minute because a colon is forbidden in file names, as in "2024-03-05
    // 09.07 ".
    swprintf(stamp, 32, L"%04d-%02d-%02d %02d.%02d ", started.year, started.month, started.day,
             started.hour, started.minute);
    return stamp + PresentationTitle(presentationName);
}

std::wstring PageFileName(int page) {
    return L"第 " + std::to_wstring(page) + L" 页.png";
}

std::wstring BoardFileName(int page) {
    return L"白板 " + std::to_wstring(page) + L".png";
}

}  // namespace tpt
