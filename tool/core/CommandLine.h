#pragma once
// The main program's switches and what a start with them is to do.

#include <string>
#include <vector>

namespace tpt {

extern const wchar_t kUsageText[];

enum class StartAction {
    ShowUsage,
    EnableAutostart,
    DisableAutostart,
    SetKeyMode,  // keyModeValue holds the value ("" when missing)
    Resident,    // force / settings flags apply
};

struct StartDecision {
    StartAction action = StartAction::Resident;
    std::wstring keyModeValue;
    bool force = false;
    bool settings = false;
};

// args excludes the program path. Switch names ignore ASCII case; the
// --keymode value is compared case-sensitively by the caller.
StartDecision DecideStart(const std::vector<std::wstring>& args);

// The switches of a start as the log records them: the known ones as given,
// a --keymode value when it is one of the two words, and only the number of
// the other arguments (they may be anything a user typed). "none" for none.
std::wstring SwitchesForLog(const std::vector<std::wstring>& args);

// Key mode for a --keymode value: 1 for "postmessage", 0 for "sendinput", -1 otherwise.
int KeyModeFromSwitchValue(const std::wstring& value);

}  // namespace tpt
