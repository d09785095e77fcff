#include "updater/FolderTrust.h"

#include <aclapi.h>
#include <sddl.h>

#include <initializer_list>
#include <vector>

#include "common/Version.h"

namespace tpt {

namespace {

// A SID in a buffer of its own: nothing to free.
class SidBuffer {
  public:
    explicit SidBuffer(WELL_KNOWN_SID_TYPE type) noexcept {
        DWORD size = sizeof(bytes_);
        ok_ = ::CreateWellKnownSid(type, nullptr, bytes_, &size) != 0;
    }
    SidBuffer(SID_IDENTIFIER_AUTHORITY authority, std::initializer_list<DWORD> parts) noexcept {
        const auto count = static_cast<BYTE>(parts.size());
        // The count is tested first because the buffer has room for no more parts than that.
        // InitializeSid sets the count but not the parts, which the loop then fills in.
        ok_ = count <= SID_MAX_SUB_AUTHORITIES && ::InitializeSid(bytes_, &authority, count);
        BYTE i = 0;
        for (DWORD part : parts) {
            if (ok_)
                *::GetSidSubAuthority(bytes_, i++) = part;
        }
    }
    // A SID that could not be built matches nothing. In CheckAdminOnlyWrite this leans towards
    // refusal: an owner is not accepted, a grant is not skipped, or a denial is not credited.
    bool Is(PSID sid) const noexcept { return ok_ && ::EqualSid(sid, const_cast<BYTE*>(bytes_)); }

  private:
    alignas(DWORD) BYTE bytes_[SECURITY_MAX_SID_SIZE] = {};
    bool ok_ = false;
};

struct KnownSids {
    SidBuffer administrators{WinBuiltinAdministratorsSid};
    SidBuffer system{WinLocalSystemSid};
    // NT SERVICE\TrustedInstaller, which owns Windows's own folders.
    SidBuffer trustedInstaller{SECURITY_NT_AUTHORITY,
                               {80, 956008885, 3418522649, 1831038044, 1851658464, 2680557386}};
    SidBuffer creatorOwner{WinCreatorOwnerSid};
    SidBuffer ownerRights{WinCreatorOwnerRightsSid};
    SidBuffer everyone{WinWorldSid};

    // Serves two purposes: an owner must be one of these accounts, and grants to them are not
    // examined.
    bool Trusted(PSID sid) const noexcept {
        return administrators.Is(sid) || system.Is(sid) || trustedInstaller.Is(sid);
    }
    // Stand-ins for the owner and for the creator of what is made inside.
    bool OwnerPlaceholder(PSID sid) const noexcept {
        return creatorOwner.Is(sid) || ownerRights.Is(sid);
    }
};

std::wstring SidText(PSID sid) {
    UniqueLocalMem text;
    LPWSTR raw = nullptr;
    if (!::ConvertSidToStringSidW(sid, &raw))
        return L"?";
    // The returned string is a copy made before text frees the system's buffer.
    text.reset(raw);
    return raw;
}

// Turns generic rights into the file rights they stand for, so that masks can be compared bit by
// bit. GENERIC_ALL, for one, becomes FILE_ALL_ACCESS; unmapped, it would share no bit with a
// denial of FILE_WRITE_DATA.
ACCESS_MASK Mapped(ACCESS_MASK mask) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    ::MapGenericMask(&mask, &mapping);
    return mask;
}

// Flags that decide which objects an entry applies to.
constexpr BYTE kApplicability =
    OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE;

// A denial seen earlier in the list. Its sid points into the DACL, so it must not outlive the
// descriptor.
struct Denial {
    PSID sid;
    ACCESS_MASK mask;
    BYTE applicability;
};

WriteAccessCheck Fault(WriteAccess access, std::wstring who) {
    return WriteAccessCheck{access, std::move(who)};
}

}  // namespace

PSID TrustedUser(const std::optional<TokenElevationFacts>& token) noexcept {
    if (!token || !token->elevated || token->type != TokenElevationTypeDefault ||
        token->user.empty())
        return nullptr;
    PSID user = const_cast<BYTE*>(token->user.data());
    return ::IsValidSid(user) && ::GetLengthSid(user) == token->user.size() ? user : nullptr;
}

WriteAccessCheck CheckAdminOnlyWrite(PSECURITY_DESCRIPTOR descriptor, PSID user) {
    if (!descriptor || !::IsValidSecurityDescriptor(descriptor))
        return Fault(WriteAccess::OthersMayWrite, L"no valid security descriptor");
    const KnownSids known;
    // The user of a whole token counts as Administrators do; nobody else is added.
    auto trusted = [&](PSID sid) { return known.Trusted(sid) || (user && ::EqualSid(sid, user)); };
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner)
        return Fault(WriteAccess::OwnerNotAdmin, L"no owner");
    if (!trusted(owner))
        return Fault(WriteAccess::OwnerNotAdmin, SidText(owner));

    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
        return Fault(WriteAccess::OthersMayWrite, L"unreadable DACL");
    if (!present || !dacl)
        return Fault(WriteAccess::NoDacl, L"everyone");
    ACL_SIZE_INFORMATION size{};
    if (!::GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation))
        return Fault(WriteAccess::OthersMayWrite, L"unreadable DACL");

    std::vector<Denial> denials;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            return Fault(WriteAccess::OthersMayWrite, L"unreadable entry");
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        const BYTE applicability = header->AceFlags & kApplicability;
        switch (header->AceType) {
            case ACCESS_DENIED_ACE_TYPE: {
                auto* deny = static_cast<ACCESS_DENIED_ACE*>(entry);
                denials.push_back({&deny->SidStart, Mapped(deny->Mask), applicability});
                break;
            }
            // A conditional entry's condition may hold: it counts as granted.
            case ACCESS_ALLOWED_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
                auto* allow = static_cast<ACCESS_ALLOWED_ACE*>(entry);
                PSID sid = &allow->SidStart;
                if (trusted(sid) || known.OwnerPlaceholder(sid))
                    break;
                ACCESS_MASK rights = Mapped(allow->Mask) & kChangingRights;
                for (const Denial& deny : denials) {
                    if (deny.applicability == applicability &&
                        (::EqualSid(deny.sid, sid) || known.everyone.Is(deny.sid))) {
                        rights &= ~deny.mask;
                    }
                }
                if (rights != 0)
                    return Fault(WriteAccess::OthersMayWrite, SidText(sid));
                break;
            }
            // Entries for directory objects: no file has them, none is vouched for.
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_COMPOUND_ACE_TYPE:
                return Fault(WriteAccess::OthersMayWrite,
                             L"entry of type " + std::to_wstring(header->AceType));
            default:
                break;  // conditional denials, audit and label entries grant nothing
        }
    }
    return WriteAccessCheck{};
}

DWORD ReadFileSecurity(const std::wstring& path, UniqueLocalMem& descriptor) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD code = ::GetNamedSecurityInfoW(
        path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        nullptr, nullptr, nullptr, nullptr, &raw);
    // The system allocates the descriptor and the caller's holder takes it over; on failure the
    // holder is left as it was.
    if (code == ERROR_SUCCESS)
        descriptor.reset(raw);
    return code;
}

bool CheckElevatedTargets(const std::wstring& appPath, const SecurityReader& read,
                          const std::optional<TokenElevationFacts>& token, std::wstring& refusal,
                          std::wstring& note) {
    const PSID user = TrustedUser(token);
    struct Target {
        std::wstring path;
        const wchar_t* name;
    };
    std::vector<Target> targets{{DirectoryOf(appPath), L"程序文件夹"}};
    if (FileExists(appPath))
        targets.push_back({appPath, L"程序文件"});
    const std::wstring why = L"，为安全起见不以管理员身份更新";
    for (const Target& target : targets) {
        UniqueLocalMem descriptor;
        const DWORD code = read(target.path, descriptor);
        if (code != ERROR_SUCCESS || !descriptor) {
            const std::wstring shown = std::to_wstring(static_cast<unsigned long>(code));
            refusal =
                std::wstring(L"读不出") + target.name + L"的权限（错误码 " + shown + L"）" + why;
            note = L"permissions of " + target.path + L" not read (error " + shown + L")";
            return false;
        }
        const WriteAccessCheck check = CheckAdminOnlyWrite(descriptor.get(), user);
        switch (check.access) {
            case WriteAccess::AdminOnly:
                continue;
            case WriteAccess::OwnerNotAdmin:
                refusal = std::wstring(target.name) + L"的所有者不是管理员" + why;
                note = target.path + L" is owned by " + check.who;
                return false;
            case WriteAccess::NoDacl:
            case WriteAccess::OthersMayWrite:
                refusal = std::wstring(target.name) + L"不只是管理员可写" + why;
                note = target.path + L" can be changed by " + check.who;
                return false;
        }
    }
    return true;
}

}  // namespace tpt
