#include "updater/ProcessToken.h"

#include "common/WinHandles.h"

namespace tpt {

namespace {

UniqueHandle OpenToken(HANDLE process) noexcept {
    UniqueHandle token;
    ::OpenProcessToken(process, TOKEN_QUERY, token.put());
    return token;
}

std::optional<bool> TokenIsElevated(HANDLE token) noexcept {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!token ||
        !::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size))
        return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

}  // namespace

std::optional<TokenElevationFacts> ReadTokenElevation(HANDLE process) noexcept {
    try {
        const UniqueHandle token = OpenToken(process);
        const std::optional<bool> elevated = TokenIsElevated(token.get());
        if (!elevated)
            return std::nullopt;
        TokenElevationFacts facts;
        facts.elevated = *elevated;
        DWORD size = 0;
        if (!::GetTokenInformation(token.get(), TokenElevationType, &facts.type, sizeof(facts.type),
                                   &size))
            return std::nullopt;
        // TOKEN_USER points into the buffer it is read into.
        alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
        if (!::GetTokenInformation(token.get(), TokenUser, user, sizeof(user), &size))
            return std::nullopt;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
        if (!sid || !::IsValidSid(sid))
            return std::nullopt;
        const auto* bytes = static_cast<const BYTE*>(sid);
        facts.user.assign(bytes, bytes + ::GetLengthSid(sid));
        return facts;
    } catch (...) {
        return std::nullopt;  // out of memory
    }
}

bool IsProcessElevated() noexcept {
    return TokenIsElevated(OpenToken(::GetCurrentProcess()).get()).value_or(false);
}

}  // namespace tpt
