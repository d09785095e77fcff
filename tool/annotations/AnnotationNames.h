#pragma once
// Where the annotated slides of a show are kept, as names: the show's folder
// "<yyyy-MM-dd HH.mm> <presentation>" under "Pictures\Tamber PPT tool", and
// one "第 N 页.png" per inked slide.

#include <string>
#include <string_view>

namespace tpt {

// The minute a show was taken up, in local time.
struct ShowMinute {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

// The folder under "Pictures" that holds every show's folder.
inline constexpr wchar_t kAnnotationsFolderName[] = L"Tamber PPT tool";
// The name shown for a presentation whose name cannot be read.
inline constexpr wchar_t kUnnamedPresentation[] = L"放映";

// A text made fit for one level of a Windows path: characters a file name may
// not hold (control characters and <>:"/\|?*) become '_', blanks and dots at
// the end go (Windows drops them), and it is cut to at most maxLength
// characters without splitting a surrogate pair.
std::wstring SanitizeFileNamePart(std::wstring_view text, size_t maxLength = 100);

// The presentation's name as the folder shows it: without a presentation
// file's extension (.pptx, .ppt, .dps, ...; other dots stay), sanitised;
// kUnnamedPresentation when nothing is left.
std::wstring PresentationTitle(std::wstring_view presentationName);

// "<yyyy-MM-dd HH.mm> <title>".
std::wstring ShowFolderName(const ShowMinute& started, std::wstring_view presentationName);

// "第 N 页.png".
std::wstring PageFileName(int page);
// "白板 N.png": the board's page N.
std::wstring BoardFileName(int page);

}  // namespace tpt
