// The version resource and the manifest of both built executables, read back
// from the files as Explorer and the loader read them.

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace tpt::test {
namespace {

// One executable and what its resources must show. The path is narrow text from the build and goes
// through WindowsPath before it reaches a Windows call; perMonitorDpiAware decides which manifest
// rules apply.
struct ProgramFile {
    const char* path;
    const wchar_t* originalName;
    const wchar_t* description;
    bool perMonitorDpiAware;
};

const ProgramFile kPrograms[] = {
    {TPT_TOOL_EXE, L"TamberPptTool.exe", L"Tamber PPT tool: slide-show pen and page bars", true},
    {TPT_UPDATER_EXE, L"Update.exe", L"Tamber PPT tool updater", false},
};

class ProgramFileTest : public ::testing::TestWithParam<ProgramFile> {};

// The release version as the four binary fields: 1.4 is 1.4.0.0.
std::array<WORD, 4> ReleaseParts() {
    // The fields start at zero, so a version with fewer than four parts is padded. For "1.4" the
    // first pass stores 1 and moves start to 2, the second finds no dot, stores 4 and moves start
    // to 4, past the three characters, which ends the loop with 0 and 0 left over.
    std::array<WORD, 4> parts{};
    std::string text = TPT_RELEASE_VERSION;
    size_t index = 0;
    size_t start = 0;
    while (index < 4 && start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos)
            dot = text.size();
        parts[index++] = static_cast<WORD>(std::stoul(text.substr(start, dot - start)));
        start = dot + 1;
    }
    return parts;
}

// Returns the raw version resource, or an empty vector when the file has none or it cannot be
// read. Callers must check for empty before querying the block.
std::vector<BYTE> VersionBlock(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        block.clear();
    return block;
}

// Looks a string up by name in a block from VersionBlock. A failed lookup gives a text that starts
// with '<' rather than an empty string, so a missing entry can be told from a blank one and shows
// up in the failure message.
std::wstring StringValue(std::vector<BYTE>& block, const wchar_t* name) {
    // The language and code page the resource declares, as Explorer looks them up.
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    // The Translation value is an array of pairs whose length is in bytes. The length check makes
    // sure that one whole pair is there before the first, the one used here, is read.
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                          reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        return L"<no translation>";
    }
    wchar_t key[128];
    // Both numbers are written as four hex digits. Language 0x0409 with code page 0x04B0 and the
    // name ProductName gives \StringFileInfo\040904b0\ProductName.
    swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codePage, name);
    wchar_t* value = nullptr;
    if (!::VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&value), &length) || !value)
        return L"<missing>";
    // The pointer leads into the block, so the text is copied out and stays valid after the block
    // is gone.
    return std::wstring(value);
}

// Maps the executable as data, so none of its code runs, and returns the manifest's bytes as text.
// The result is empty when the file cannot be loaded or holds no such resource.
std::string Manifest(const std::wstring& path) {
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return {};
    std::string text;
    // Resource id 1: the manifest the loader applies to a program.
    if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        DWORD size = ::SizeofResource(module, found);
        if (HGLOBAL loaded = ::LoadResource(module, found)) {
            // Resource data has no terminating null, so the copy needs the size from
            // SizeofResource. It also has to happen before FreeLibrary, which unmaps the bytes.
            const char* bytes = static_cast<const char*>(::LockResource(loaded));
            if (bytes)
                text.assign(bytes, size);
        }
    }
    ::FreeLibrary(module);
    return text;
}

TEST_P(ProgramFileTest, CarriesTheReleaseVersionAndProductStrings) {
    const ProgramFile& program = GetParam();
    std::wstring path = WindowsPath(program.path);
    std::vector<BYTE> block = VersionBlock(path);
    // Stops here on an empty block, since the queries below need real data.
    ASSERT_FALSE(block.empty()) << "no version resource in " << program.path;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    // The fixed signature that marks a VS_FIXEDFILEINFO; it shows that the pointer leads to the
    // right structure.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::array<WORD, 4> expected = ReleaseParts();
    const std::array<WORD, 4> fileVersion = {
        HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
        HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    const std::array<WORD, 4> productVersion = {
        HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
        HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
    EXPECT_EQ(fileVersion, expected);
    EXPECT_EQ(productVersion, expected);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The string entries must equal the release text as written, without the zero padding that the
    // binary fields get.
    const std::wstring release = Widen(TPT_RELEASE_VERSION);
    struct Expected {
        const wchar_t* name;
        std::wstring value;
    };
    const Expected strings[] = {
        {L"ProductName", L"Tamber PPT tool"},
        {L"FileDescription", program.description},
        {L"OriginalFilename", program.originalName},
        {L"FileVersion", release},
        {L"ProductVersion", release},
    };
    for (const Expected& e : strings)
        EXPECT_EQ(StringValue(block, e.name), e.value) << Narrow(e.name);
    // Company and copyright are build settings: present and not blank.
    for (const wchar_t* name : {L"CompanyName", L"LegalCopyright"}) {
        std::wstring value = StringValue(block, name);
        // Rejects a blank value and also the '<' texts that StringValue returns for a failed
        // lookup.
        EXPECT_FALSE(value.empty() || value[0] == L'<') << Narrow(name) << ": " << Narrow(value);
    }
}

TEST_P(ProgramFileTest, ManifestAsksNoElevationAndNamesWindows10And11) {
    const ProgramFile& program = GetParam();
    std::string manifest = Manifest(WindowsPath(program.path));
    ASSERT_FALSE(manifest.empty()) << "no manifest in " << program.path;
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
    // The supportedOS id of Windows 10, which Windows 11 shares.
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    // Only the resident program draws in physical pixels; the updater is
    // scaled by the system.
    const bool perMonitor = manifest.find(">PerMonitorV2<") != std::string::npos &&
                            manifest.find(">true/pm<") != std::string::npos;
    // Both spellings have to be present to count as per-monitor aware; a manifest with one of them
    // counts as not aware.
    EXPECT_EQ(perMonitor, program.perMonitorDpiAware);
    if (!program.perMonitorDpiAware) {
        // The search also hits "dpiAwareness", so this rules out the older and the newer setting
        // at once.
        EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramFileTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                             // The suffix must be unique and made of letters, digits or
                             // underscores. TamberPptTool.exe starts with T and becomes Tool;
                             // Update.exe becomes Updater.
                             return std::string(info.param.originalName[0] == L'T' ? "Tool"
                                                                                   : "Updater");
                         });

}  // namespace
}  // namespace tpt::test
