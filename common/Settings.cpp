/*
 * Moves the user's settings between config.ini and a Settings object, and holds the theme colour
 * in use by the process. Loading checks most values as it reads them and replaces or skips
 * unusable ones; saving writes just the keys the caller names, in a form that loading understands.
 * The file path is worked out afresh for each operation, which also creates the folder. The theme
 * colour in use is separate state: loading fills only the Settings field, and the painters see a
 * new colour once SetThemeColor is called.
 */
#include "common/Settings.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <vector>

#include "common/Autostart.h"
#include "common/StrUtil.h"

namespace tpt {
namespace {

// Atomic because threads may read it while another sets it. Relaxed order is enough, since no
// other data is published along with the colour.
std::atomic<uint32_t> g_themeColor{kDefaultThemeColor};

// In characters, terminator included: a longer value is cut to 63.
constexpr DWORD kValueBufferSize = 64;
// Small, because the only question asked of this value is whether it is empty.
constexpr DWORD kAutostartBufferSize = 8;

// A missing key and an empty value both come back as an empty string, so callers cannot tell them
// apart.
std::wstring ReadString(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                        DWORD capacity) {
    std::vector<wchar_t> buffer(capacity, L'\0');
    DWORD n = ::GetPrivateProfileStringW(section, key, L"", buffer.data(), capacity, file.c_str());
    return std::wstring(buffer.data(), n);
}

void WriteString(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                 const std::wstring& value) {
    ::WritePrivateProfileStringW(section, key, value.c_str(), file.c_str());
}

// A switch that only "0" (blanks around it allowed) turns off.
bool ReadOnUnlessZero(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    const std::wstring value = ReadString(file, section, key, kValueBufferSize);
    const size_t first = value.find_first_not_of(L" \t");
    const size_t last = value.find_last_not_of(L" \t");
    // The npos test must come first: an absent or blank value has no range to cut out, and counts
    // as on. " 0 " is off, while "00" is on.
    return first == std::wstring::npos || value.substr(first, last - first + 1) != L"0";
}

bool IsLeadingBlank(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// The whole value, however long. An unset or empty variable gives false.
bool ReadEnvironment(const wchar_t* name, std::wstring& value) {
    std::vector<wchar_t> buffer(260, L'\0');
    for (;;) {
        DWORD n = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        // Zero stands for an unset variable, an empty one and a failed call alike.
        if (n == 0)
            return false;
        // On success n leaves out the terminator, so it is below the buffer size. Otherwise the
        // loop asks again with the larger buffer, and repeats should the variable have grown in
        // between.
        if (n < buffer.size()) {
            value.assign(buffer.data(), n);
            return true;
        }
        buffer.assign(n, L'\0');  // n is the size needed, terminator included
    }
}

}  // namespace

uint32_t ParseColorText(const std::wstring& text) noexcept {
    size_t i = 0;
    while (i < text.size() && IsLeadingBlank(text[i]))
        ++i;
    // Both characters must be there, so a lone "0" goes on to the digit loop and gives 0.
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        i += 2;
    }
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = HexDigitValue(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uint64_t>(digit);
        // Pinning the value just above 32 bits keeps the 64-bit product from overflowing however
        // many digits follow. "1FFFFFFFF" passes the limit at its ninth digit and ends as
        // 0xFFFFFFFF.
        if (value > 0xFFFFFFFFull)
            value = 0x100000000ull;  // saturated, keeps consuming
    }
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

std::wstring ConfigDirectory() {
    std::wstring base;
    if (!ReadEnvironment(L"APPDATA", base))
        base = L".";
    std::wstring folder = base + L"\\TamberPptTool";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring ConfigFilePath() {
    return ConfigDirectory() + L"\\config.ini";
}

void LoadSettings(Settings& settings) {
    const std::wstring file = ConfigFilePath();

    std::wstring color = ReadString(file, L"pen", L"color", kValueBufferSize);
    if (!color.empty()) {
        uint32_t value = ParseColorText(color);
        // 0 is the parser's "no value", so text without hex digits leaves the caller's pen colour
        // alone.
        if (value != 0)
            settings.penColor = value;
    }

    uint32_t theme = ParseColorText(ReadString(file, L"ui", L"theme", kValueBufferSize));
    // Unlike the pen colour, the theme is set on every load: a missing or zero value gives the
    // default, not what settings held before.
    settings.themeColor = theme != 0 ? theme : kDefaultThemeColor;

    std::wstring ratio = ReadString(file, L"pen", L"ratio", kValueBufferSize);
    if (!ratio.empty()) {
        wchar_t* end = nullptr;
        double parsed = std::wcstod(ratio.c_str(), &end);
        // end still at the start means that no number was read, and the ratio stays as it was.
        if (end != ratio.c_str()) {
            // Compared after narrowing so that the bounds themselves stay out.
            float value = static_cast<float>(parsed);
            // "0.2" shows why the narrowing matters: as a double it is slightly below 0.2f and
            // would pass, as a float it is equal and is refused. NaN fails both comparisons.
            if (value > 0.0005f && value < 0.2f)
                settings.penRatio = value;
        }
    }

    settings.keyMode =
        static_cast<int32_t>(::GetPrivateProfileIntW(L"page", L"keymode", 0, file.c_str()));
    // Only 0 switches the pictures off; an absent or other value leaves them on.
    settings.saveInk = ReadOnUnlessZero(file, L"pen", L"saveInk");

    // Anything but a known kind, a missing key included, is the pen.
    const int kind =
        static_cast<int>(::GetPrivateProfileIntW(L"pen", L"penKind", PenKindPen, file.c_str()));
    // The number from the file is checked here so that later code can rely on a known PenKind.
    settings.penKind = IsPenKind(kind) ? kind : PenKindPen;

    // Only 0 keeps no ink across shows; an absent or other value keeps it.
    settings.keepInk = ReadOnUnlessZero(file, L"pen", L"keepInk");
    // Only 0 switches the palm eraser off.
    settings.palmEraser = ReadOnUnlessZero(file, L"pen", L"palmEraser");

    settings.boardColor =
        BoardColorFromName(ReadString(file, L"board", L"color", kValueBufferSize), BoardColorWhite);
    settings.boardPattern = BoardPatternFromName(
        ReadString(file, L"board", L"pattern", kValueBufferSize), BoardPatternPlain);
}

namespace {

// The position of a word is its enum value, here and in the pattern table. A new word goes at the
// end, together with its enumerator and the bound of 3 in the name functions.
constexpr const wchar_t* kBoardColorNames[] = {L"white", L"black", L"green"};
constexpr const wchar_t* kBoardPatternNames[] = {L"plain", L"squared", L"ruled"};

// Compares without regard to case: "GREEN" gives 2. An empty name matches no word and gives
// fallback.
template <size_t N>
int32_t IndexOfName(const wchar_t* const (&names)[N], const std::wstring& name,
                    int32_t fallback) noexcept {
    for (size_t i = 0; i < N; ++i) {
        if (::_wcsicmp(names[i], name.c_str()) == 0)
            return static_cast<int32_t>(i);
    }
    return fallback;
}

}  // namespace

const wchar_t* BoardColorName(int32_t color) noexcept {
    // A number outside the table is written as the first word, so the index never leaves the
    // array.
    return color >= 0 && color < 3 ? kBoardColorNames[color] : kBoardColorNames[0];
}

const wchar_t* BoardPatternName(int32_t pattern) noexcept {
    return pattern >= 0 && pattern < 3 ? kBoardPatternNames[pattern] : kBoardPatternNames[0];
}

int32_t BoardColorFromName(const std::wstring& name, int32_t fallback) noexcept {
    return IndexOfName(kBoardColorNames, name, fallback);
}

int32_t BoardPatternFromName(const std::wstring& name, int32_t fallback) noexcept {
    return IndexOfName(kBoardPatternNames, name, fallback);
}

void ApplyFirstRunAutostart() {
    const std::wstring file = ConfigFilePath();
    // Any recorded value ends the first-run rule, "0" included, so a user who switched autostart
    // off does not get it back at the next start.
    if (ReadString(file, L"ui", L"autostart", kAutostartBufferSize).empty()) {
        SetAutostart(true);
        WriteString(file, L"ui", L"autostart", L"1");
    }
}

// Each key has its own test, so flags can be combined freely and None writes nothing. A new
// setting needs a flag, a branch here and a matching read in LoadSettings with the same section
// and key.
void SaveSettings(const Settings& settings, SettingsKeys keys) {
    const std::wstring file = ConfigFilePath();
    if (Includes(keys, SettingsKeys::PenColor))
        WriteString(file, L"pen", L"color", FormatW(L"%08X", settings.penColor));
    if (Includes(keys, SettingsKeys::PenRatio)) {
        // Four decimals are kept: 0.008 is stored as "0.0080", and finer differences are lost on
        // the next load.
        WriteString(file, L"pen", L"ratio",
                    FormatW(L"%.4f", static_cast<double>(settings.penRatio)));
    }
    if (Includes(keys, SettingsKeys::Theme))
        WriteString(file, L"ui", L"theme", FormatW(L"%08X", settings.themeColor));
    if (Includes(keys, SettingsKeys::KeyMode))
        WriteString(file, L"page", L"keymode", FormatW(L"%d", settings.keyMode));
    if (Includes(keys, SettingsKeys::SaveInk))
        WriteString(file, L"pen", L"saveInk", settings.saveInk ? L"1" : L"0");
    if (Includes(keys, SettingsKeys::PenKind))
        WriteString(file, L"pen", L"penKind", FormatW(L"%d", settings.penKind));
    if (Includes(keys, SettingsKeys::KeepInk))
        WriteString(file, L"pen", L"keepInk", settings.keepInk ? L"1" : L"0");
    if (Includes(keys, SettingsKeys::PalmEraser))
        WriteString(file, L"pen", L"palmEraser", settings.palmEraser ? L"1" : L"0");
    if (Includes(keys, SettingsKeys::BoardColor))
        WriteString(file, L"board", L"color", BoardColorName(settings.boardColor));
    if (Includes(keys, SettingsKeys::BoardPattern))
        WriteString(file, L"board", L"pattern", BoardPatternName(settings.boardPattern));
}

bool SetAutostartAndRecord(bool on) {
    return SetAutostartAndRecord(on, RunKeyAccess{});
}

bool SetAutostartAndRecord(bool on, const RunKeyAccess& access) {
    // Autostart is changed before the file is written, so a refused change leaves the recorded
    // choice as it was.
    if (!SetAutostart(on, access))
        return false;
    WriteString(ConfigFilePath(), L"ui", L"autostart", on ? L"1" : L"0");
    return true;
}

void SetThemeColor(uint32_t color) noexcept {
    g_themeColor.store(color, std::memory_order_relaxed);
}

uint32_t ThemeColor() noexcept {
    return g_themeColor.load(std::memory_order_relaxed);
}

}  // namespace tpt
