#pragma once
// What the updater's access token says of its elevation and its user: read
// from the real token (GetTokenInformation). Wine gives every process a full
// administrator's token, so what depends on these is tested behind seams.

#include <windows.h>

#include <optional>
#include <vector>

namespace tpt {

struct TokenElevationFacts {
    bool elevated = false;  // TokenElevation
    // TokenElevationType: Full is the elevated half of a split token (UAC on:
    // the user's other programs run with its filtered, Limited half); Default
    // is a token without a linked one (UAC off, or a standard user).
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    std::vector<BYTE> user;  // TokenUser: the user's SID
};

// The token of process (a handle with PROCESS_QUERY_LIMITED_INFORMATION);
// nothing when it cannot be opened or read.
std::optional<TokenElevationFacts> ReadTokenElevation(HANDLE process) noexcept;

// Whether this process runs elevated; false when its token does not read.
bool IsProcessElevated() noexcept;

}  // namespace tpt
