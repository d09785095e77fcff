/*
 * Reads a process's integrity level from its token and ranks two such readings. ReadIntegrity
 * stops at the first step that fails, leaving the level empty, and ShowOutranksTool then falls
 * back on whether the token was refused.
 */
#include "tool/show/ShowIntegrity.h"

#include <vector>

#include "common/WinHandles.h"

namespace tpt {

bool ShowOutranksTool(const IntegrityReading& show, const IntegrityReading& tool) noexcept {
    if (!tool.level)
        return false;
    // A known level decides alone: 12288 (high) against 8192 (medium) is true, equal levels are
    // false.
    if (show.level)
        return *show.level > *tool.level;
    return show.refused && *tool.level < SECURITY_MANDATORY_HIGH_RID;
}

IntegrityReading ReadIntegrity(DWORD processId) {
    IntegrityReading reading;
    UniqueHandle process(processId == 0
                             ? nullptr
                             : ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (processId != 0 && !process)
        return reading;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process ? process.get() : ::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        // Only access denied counts as a refusal; other errors leave the reading unknown.
        reading.refused = ::GetLastError() == ERROR_ACCESS_DENIED;
        return reading;
    }
    UniqueHandle ownedToken(token);
    // The first call passes no buffer and is expected to fail; it only yields the size needed.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0)
        return reading;
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size))
        return reading;
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
    PSID sid = label->Label.Sid;
    if (!sid || !::IsValidSid(sid))
        return reading;
    const UCHAR count = *::GetSidSubAuthorityCount(sid);
    if (count == 0)
        return reading;
    // The level is the SID's last subauthority, hence count - 1.
    reading.level = *::GetSidSubAuthority(sid, count - 1);
    return reading;
}

}  // namespace tpt
