#pragma once
// The user's settings in %APPDATA%\TamberPptTool\config.ini and the
// process-wide theme colour that every painter reads at paint time.

#include <cstdint>
#include <string>

namespace tpt {

struct RunKeyAccess;

constexpr uint32_t kDefaultPenColor = 0xFFFF3B30;
constexpr uint32_t kDefaultThemeColor = 0xFFFF8A1E;
constexpr float kDefaultPenRatio = 0.008f;

enum KeyMode : int32_t { KeyModeSendInput = 0, KeyModePostMessage = 1 };
// What the pen tool draws: the pen's ink, highlighter ink, a fading laser trail,
// a straight line, a rectangle, an ellipse, an arrow, or the pen's ink straightened
// into the figure it is close to when held still at its end.
enum PenKind : int32_t {
    PenKindPen = 0,
    PenKindHighlighter = 1,
    PenKindLaser = 2,
    PenKindLine = 3,
    PenKindRectangle = 4,
    PenKindEllipse = 5,
    PenKindArrow = 6,
    PenKindSmart = 7,
};
constexpr bool IsPenKind(int32_t kind) noexcept {
    return kind >= PenKindPen && kind <= PenKindSmart;
}

// The board's ground and pattern ("color" and "pattern" of "board").
enum BoardColor : int32_t { BoardColorWhite = 0, BoardColorBlack = 1, BoardColorGreen = 2 };
enum BoardPattern : int32_t {
    BoardPatternPlain = 0,
    BoardPatternSquared = 1,
    BoardPatternRuled = 2
};

struct Settings {
    uint32_t penColor = kDefaultPenColor;
    uint32_t themeColor = kDefaultThemeColor;
    float penRatio = kDefaultPenRatio;
    int32_t keyMode = KeyModeSendInput;
    // The annotated slides of a show are kept as pictures ("saveInk" of "pen"; 0 is off).
    bool saveInk = true;
    int32_t penKind = PenKindPen;
    // Each presentation's ink is kept across shows ("keepInk" of "pen"; 0 keeps nothing).
    bool keepInk = true;
    // In pen mode a palm on the panel erases ("palmEraser" of "pen"; 0 is off).
    bool palmEraser = true;
    int32_t boardColor = BoardColorWhite;
    int32_t boardPattern = BoardPatternPlain;
};

// The words config.ini writes for them: "white", "black", "green"; "plain",
// "squared", "ruled".
const wchar_t* BoardColorName(int32_t color) noexcept;
const wchar_t* BoardPatternName(int32_t pattern) noexcept;
// The value of a word (case ignored); fallback for anything else.
int32_t BoardColorFromName(const std::wstring& name, int32_t fallback) noexcept;
int32_t BoardPatternFromName(const std::wstring& name, int32_t fallback) noexcept;

// %APPDATA%\TamberPptTool (".\TamberPptTool" when APPDATA is unset or empty); the last
// level is created on every call.
std::wstring ConfigDirectory();
std::wstring ConfigFilePath();

// Overwrites only the fields the file holds acceptable values for; reads
// and changes nothing else.
void LoadSettings(Settings& settings);
// The first start's rule: when the file records no "autostart" choice,
// switches autostart on and records autostart=1.
void ApplyFirstRunAutostart();
// The keys of config.ini a save writes. A save names the keys it changed and
// leaves the others as the file holds them, so that it never writes back a
// value another process (a --keymode start) wrote meanwhile.
enum class SettingsKeys : uint32_t {
    None = 0,
    PenColor = 1,
    PenRatio = 2,
    Theme = 4,
    KeyMode = 8,
    SaveInk = 16,
    PenKind = 32,
    KeepInk = 64,
    PalmEraser = 128,
    BoardColor = 256,
    BoardPattern = 512,
    All = 1023,
};
constexpr SettingsKeys operator|(SettingsKeys a, SettingsKeys b) noexcept {
    return static_cast<SettingsKeys>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool Includes(SettingsKeys set, SettingsKeys key) noexcept {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(key)) != 0;
}
void SaveSettings(const Settings& settings, SettingsKeys keys);
// Changes autostart and, only when that worked, records the choice.
bool SetAutostartAndRecord(bool on);
// The same with the registry operations given (tests play other rights with it).
bool SetAutostartAndRecord(bool on, const RunKeyAccess& access);

void SetThemeColor(uint32_t color) noexcept;
uint32_t ThemeColor() noexcept;

// Colour text as stored in the file: hex, optional leading blanks and 0x,
// stops at the first non-hex character, overflow saturates at FFFFFFFF.
// Returns 0 for "no value".
uint32_t ParseColorText(const std::wstring& text) noexcept;

}  // namespace tpt
