// Build-time generator of the executable's icon: draws every size, writes
// the .ico and the .rc that names it. Run under Wine during the build:
//   tpt_make_app_icon <out.ico> <out.rc> <ico path as the resource compiler sees it>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/Paint.h"
#include "common/StrUtil.h"
#include "common/WholeFile.h"
#include "tool/icon/AppIconImage.h"
#include "tool/icon/IconFile.h"

namespace tpt {
namespace {

// Replaced whole, so that a failed run leaves no half file for the build.
bool WriteFileReplacing(const std::wstring& path, std::span<const uint8_t> bytes) {
    if (const DWORD error = WriteWholeFile(path, bytes)) {
        std::fwprintf(stderr, L"cannot write %ls (error %lu)\n", path.c_str(),
                      static_cast<unsigned long>(error));
        return false;
    }
    return true;
}

std::string RcQuoted(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        if (c == L'\\') {
            out += "/";
        } else if (c == L'"' || c > 0x7E || c < 0x20) {
            return {};  // the resource compiler gets plain ASCII paths only
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int Run(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: tpt_make_app_icon <out.ico> <out.rc> <ico path for rc>\n");
        return 2;
    }
    const std::string quotedIcon = RcQuoted(argv[3]);
    if (quotedIcon.empty()) {
        std::fwprintf(stderr, L"unusable icon path for the resource script: %ls\n", argv[3]);
        return 2;
    }
    GdiplusSession gdiplus;
    if (!gdiplus.ok()) {
        std::fwprintf(stderr, L"GDI+ did not start\n");
        return 1;
    }
    std::vector<IconImage> images;
    for (int size : kAppIconSizes) {
        IconImage image;
        if (!DrawAppIconImage(size, image)) {
            std::fwprintf(stderr, L"cannot draw the %d pixel icon\n", size);
            return 1;
        }
        images.push_back(std::move(image));
    }
    std::vector<uint8_t> ico;
    if (!EncodeIconFile(images, ico)) {
        std::fwprintf(stderr, L"cannot encode the icon\n");
        return 1;
    }
    const std::string rc =
        "// Generated during the build by tpt_make_app_icon.\n1 ICON " + quotedIcon + "\n";
    if (!WriteFileReplacing(argv[1], ico))
        return 1;
    if (!WriteFileReplacing(argv[2],
                            std::span(reinterpret_cast<const uint8_t*>(rc.data()), rc.size())))
        return 1;
    return 0;
}

}  // namespace
}  // namespace tpt

int wmain(int argc, wchar_t** argv) {
    return tpt::Run(argc, argv);
}
