// The elevated updater's check of who may change the program's folder and
// file, on security descriptors written in SDDL. Wine neither enforces nor
// keeps descriptors (every file reads as the user's), so the check is tried
// on descriptors given to it; what it makes of Wine's own is the last case.

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <map>
#include <optional>

#include "UpdateTestSupport.h"
#include "updater/FolderTrust.h"

namespace tpt {
namespace {

using namespace test;

const std::wstring kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1851658464-2680557386";

UniqueLocalMem Descriptor(const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        sddl.c_str(), SDDL_REVISION_1, &raw, nullptr))
        << WideToUtf8(sddl) << ": error " << ::GetLastError();
    return UniqueLocalMem(raw);
}

const std::wstring kUser = L"S-1-5-21-1-2-3-1001";

// A token of kUser, of the kind given.
TokenElevationFacts TokenOfUser(TOKEN_ELEVATION_TYPE type, bool elevated = true) {
    TokenElevationFacts token;
    token.elevated = elevated;
    token.type = type;
    PSID sid = nullptr;
    EXPECT_TRUE(::ConvertStringSidToSidW(kUser.c_str(), &sid));
    UniqueLocalMem owned(sid);
    const auto* bytes = static_cast<const BYTE*>(sid);
    token.user.assign(bytes, bytes + ::GetLengthSid(sid));
    return token;
}
// The elevated half of a split token (UAC on).
std::optional<TokenElevationFacts> SplitToken() {
    return TokenOfUser(TokenElevationTypeFull);
}

// A Program Files folder as Windows sets it up: TrustedInstaller owns it;
// TrustedInstaller, SYSTEM and Administrators may change it; Users and app
// packages read and run; CREATOR OWNER gets full control of what its owner
// makes inside.
const std::wstring kProgramFilesDacl =
    L"(A;;FA;;;" + kTrustedInstaller + L")(A;CIIO;GA;;;" + kTrustedInstaller +
    L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
    L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)"
    L"(A;OICIIO;GXGR;;;AC)";
const std::wstring kAdminsAndSystem = L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// Every changing right, and nothing else.
const std::wstring kChanging = L"0xd0156";

TEST(FolderTrustTest, OnlyAdministratorsSystemAndTrustedInstallerMayChangeIt) {
    struct Case {
        const char* what;
        std::wstring sddl;
        WriteAccess access;
        std::wstring who;  // expected principal at fault; empty for AdminOnly
    };
    const Case cases[] = {
        {"Program Files", L"O:" + kTrustedInstaller + L"D:PAI" + kProgramFilesDacl,
         WriteAccess::AdminOnly, L""},
        {"a program inside it (inherited entries)",
         L"O:" + kTrustedInstaller + L"D:AI(A;ID;FA;;;" + kTrustedInstaller +
             L")(A;ID;0x1200a9;;;SY)(A;ID;0x1200a9;;;BA)(A;ID;0x1200a9;;;BU)",
         WriteAccess::AdminOnly, L""},
        {"owned by Administrators", L"O:BAD:" + kAdminsAndSystem, WriteAccess::AdminOnly, L""},
        {"owned by SYSTEM", L"O:SYD:" + kAdminsAndSystem, WriteAccess::AdminOnly, L""},
        {"an empty DACL", L"O:BAD:", WriteAccess::AdminOnly, L""},
        {"Users may modify", L"O:BAD:" + kAdminsAndSystem + L"(A;OICI;0x1301bf;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Authenticated Users may write", L"O:BAD:" + kAdminsAndSystem + L"(A;;FW;;;AU)",
         WriteAccess::OthersMayWrite, L"S-1-5-11"},
        {"Everyone has full control", L"O:BAD:" + kAdminsAndSystem + L"(A;OICI;FA;;;WD)",
         WriteAccess::OthersMayWrite, L"S-1-1-0"},
        {"Users may write generically", L"O:BAD:" + kAdminsAndSystem + L"(A;;GW;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Interactive users have generic all", L"O:BAD:" + kAdminsAndSystem + L"(A;;GA;;;IU)",
         WriteAccess::OthersMayWrite, L"S-1-5-4"},
        {"a user may add files", L"O:BAD:" + kAdminsAndSystem + L"(A;;0x2;;;S-1-5-21-1-2-3-1001)",
         WriteAccess::OthersMayWrite, L"S-1-5-21-1-2-3-1001"},
        {"Users may add folders", L"O:BAD:" + kAdminsAndSystem + L"(A;;0x4;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users may delete what is inside", L"O:BAD:" + kAdminsAndSystem + L"(A;;0x40;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users may delete it", L"O:BAD:" + kAdminsAndSystem + L"(A;;SD;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users may rewrite its DACL", L"O:BAD:" + kAdminsAndSystem + L"(A;;WD;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users may take it", L"O:BAD:" + kAdminsAndSystem + L"(A;;WO;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users may set its attributes", L"O:BAD:" + kAdminsAndSystem + L"(A;;0x100;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users read, write and run", L"O:BAD:" + kAdminsAndSystem + L"(A;;FRFWFX;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users read and run only", L"O:BAD:" + kAdminsAndSystem + L"(A;;FRFX;;;BU)",
         WriteAccess::AdminOnly, L""},
        // What Users create inside would be theirs to change, the new program too.
        {"Users get full control of what is made inside",
         L"O:BAD:" + kAdminsAndSystem + L"(A;OICIIO;GA;;;BU)", WriteAccess::OthersMayWrite,
         L"S-1-5-32-545"},
        {"CREATOR GROUP gets full control of what is made inside",
         L"O:BAD:" + kAdminsAndSystem + L"(A;OICIIO;GA;;;CG)", WriteAccess::OthersMayWrite,
         L"S-1-3-1"},
        {"OWNER RIGHTS of an administrators' folder",
         L"O:BAD:" + kAdminsAndSystem + L"(A;;FA;;;OW)", WriteAccess::AdminOnly, L""},
        {"owned by a user", L"O:S-1-5-21-1-2-3-1001D:" + kAdminsAndSystem,
         WriteAccess::OwnerNotAdmin, L"S-1-5-21-1-2-3-1001"},
        {"owned by Users", L"O:BUD:" + kAdminsAndSystem, WriteAccess::OwnerNotAdmin,
         L"S-1-5-32-545"},
        {"owned by a user, Program Files entries",
         L"O:S-1-5-21-1-2-3-1001D:PAI" + kProgramFilesDacl, WriteAccess::OwnerNotAdmin,
         L"S-1-5-21-1-2-3-1001"},
        {"no owner", L"D:" + kAdminsAndSystem, WriteAccess::OwnerNotAdmin, L"no owner"},
        {"no DACL at all", L"O:BA", WriteAccess::NoDacl, L"everyone"},
        // Deny entries take rights from later allow entries that reach the same
        // people on the same objects, and from nothing else.
        {"Users denied every changing right, then given full control",
         L"O:BAD:(D;;" + kChanging + L";;;BU)" + kAdminsAndSystem + L"(A;;FA;;;BU)",
         WriteAccess::AdminOnly, L""},
        {"Everyone denied every changing right, then Users given full control",
         L"O:BAD:(D;;" + kChanging + L";;;WD)(A;;FA;;;BU)", WriteAccess::AdminOnly, L""},
        {"Users given full control, then denied", L"O:BAD:(A;;FA;;;BU)(D;;" + kChanging + L";;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Users denied only generic write, so delete and DACL remain",
         L"O:BAD:(D;;FW;;;BU)(A;;FA;;;BU)", WriteAccess::OthersMayWrite, L"S-1-5-32-545"},
        {"Authenticated Users denied, Users given full control",
         L"O:BAD:(D;;" + kChanging + L";;;AU)(A;;FA;;;BU)", WriteAccess::OthersMayWrite,
         L"S-1-5-32-545"},
        {"a denial of the folder alone does not cover what is made inside",
         L"O:BAD:(D;;" + kChanging + L";;;BU)(A;OICI;FA;;;BU)", WriteAccess::OthersMayWrite,
         L"S-1-5-32-545"},
        {"a denial with the same inheritance does",
         L"O:BAD:(D;OICI;" + kChanging + L";;;BU)(A;OICI;FA;;;BU)", WriteAccess::AdminOnly, L""},
        {"a denial alone", L"O:BAD:(D;;FA;;;BU)" + kAdminsAndSystem, WriteAccess::AdminOnly, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UniqueLocalMem descriptor = Descriptor(c.sddl);
        ASSERT_TRUE(descriptor);
        WriteAccessCheck check = CheckAdminOnlyWrite(descriptor.get());
        EXPECT_EQ(check.access, c.access) << WideToUtf8(c.sddl);
        if (c.access != WriteAccess::AdminOnly) {
            EXPECT_EQ(check.who, c.who);
        }
    }
}

// A NULL DACL lets everyone do anything. Made by hand: Wine reads
// "D:NO_ACCESS_CONTROL" as an empty DACL, which lets no one in.
TEST(FolderTrustTest, NullDaclOrNoDescriptorIsNotTrusted) {
    alignas(DWORD) BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof(administrators);
    ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    WriteAccessCheck check = CheckAdminOnlyWrite(&descriptor);
    EXPECT_EQ(check.access, WriteAccess::NoDacl);
    EXPECT_EQ(check.who, L"everyone");
    EXPECT_EQ(CheckAdminOnlyWrite(nullptr).access, WriteAccess::OthersMayWrite);
}

// Where the updater's token is a whole one (UAC off: every program of the
// user runs as administrator), the user's own SID may own and change the
// folder; with the elevated half of a split one (UAC on), a token not
// elevated or one that does not read, nothing changes. Nobody else gains
// anything either way. Wine gives every process a split administrator's
// token, so the kinds are given to the check here.
TEST(FolderTrustTest, AWholeTokensUserMayOwnAndChangeTheFolder) {
    const std::wstring otherUser = L"S-1-5-21-1-2-3-1002";
    const std::wstring userFull = L"(A;OICI;FA;;;" + kUser + L")";
    struct Folder {
        const char* what;
        std::wstring sddl;
        WriteAccess whole;      // with a whole token of kUser
        std::wstring wholeWho;  // the principal at fault then
        WriteAccess split;      // with a split one, as the rule always was
        std::wstring splitWho;
    };
    const Folder descriptors[] = {
        {"the user's own folder",
         L"O:" + kUser + L"D:" + kAdminsAndSystem + userFull + L"(A;OICI;0x1200a9;;;BU)",
         WriteAccess::AdminOnly, L"", WriteAccess::OwnerNotAdmin, kUser},
        {"administrators' folder the user may change", L"O:BAD:" + kAdminsAndSystem + userFull,
         WriteAccess::AdminOnly, L"", WriteAccess::OthersMayWrite, kUser},
        {"the user may add files only", L"O:BAD:" + kAdminsAndSystem + L"(A;;0x2;;;" + kUser + L")",
         WriteAccess::AdminOnly, L"", WriteAccess::OthersMayWrite, kUser},
        {"Program Files", L"O:" + kTrustedInstaller + L"D:PAI" + kProgramFilesDacl,
         WriteAccess::AdminOnly, L"", WriteAccess::AdminOnly, L""},
        {"the user's, and Users may modify",
         L"O:" + kUser + L"D:" + kAdminsAndSystem + userFull + L"(A;OICI;0x1301bf;;;BU)",
         WriteAccess::OthersMayWrite, L"S-1-5-32-545", WriteAccess::OwnerNotAdmin, kUser},
        {"the user's, and Authenticated Users may write",
         L"O:" + kUser + L"D:" + userFull + L"(A;;FW;;;AU)", WriteAccess::OthersMayWrite,
         L"S-1-5-11", WriteAccess::OwnerNotAdmin, kUser},
        {"the user's, and Everyone has full control",
         L"O:" + kUser + L"D:" + userFull + L"(A;OICI;FA;;;WD)", WriteAccess::OthersMayWrite,
         L"S-1-1-0", WriteAccess::OwnerNotAdmin, kUser},
        {"the user's, CREATOR GROUP gets what is made inside",
         L"O:" + kUser + L"D:" + userFull + L"(A;OICIIO;GA;;;CG)", WriteAccess::OthersMayWrite,
         L"S-1-3-1", WriteAccess::OwnerNotAdmin, kUser},
        {"administrators', another user may change it",
         L"O:BAD:" + kAdminsAndSystem + userFull + L"(A;;FA;;;" + otherUser + L")",
         WriteAccess::OthersMayWrite, otherUser, WriteAccess::OthersMayWrite, kUser},
        {"another user's, the user may change it",
         L"O:" + otherUser + L"D:" + kAdminsAndSystem + userFull, WriteAccess::OwnerNotAdmin,
         otherUser, WriteAccess::OwnerNotAdmin, otherUser},
        {"the user's, no DACL", L"O:" + kUser, WriteAccess::NoDacl, L"everyone",
         WriteAccess::OwnerNotAdmin, kUser},
    };
    struct Token {
        const char* what;
        std::optional<TokenElevationFacts> token;
        bool whole;  // the user counts as trusted
    };
    TokenElevationFacts noUser = TokenOfUser(TokenElevationTypeDefault);
    noUser.user.clear();
    TokenElevationFacts damagedUser = TokenOfUser(TokenElevationTypeDefault);
    damagedUser.user.resize(4);
    const Token tokens[] = {
        {"whole (UAC off)", TokenOfUser(TokenElevationTypeDefault), true},
        {"split, its elevated half (UAC on)", TokenOfUser(TokenElevationTypeFull), false},
        {"split, its filtered half", TokenOfUser(TokenElevationTypeLimited, false), false},
        {"whole but not elevated (a standard user)", TokenOfUser(TokenElevationTypeDefault, false),
         false},
        {"not read", std::nullopt, false},
        {"whole, no user read", noUser, false},
        {"whole, a user that is no SID", damagedUser, false},
    };
    for (const Token& t : tokens) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(TrustedUser(t.token) != nullptr, t.whole);
        for (const Folder& d : descriptors) {
            SCOPED_TRACE(d.what);
            UniqueLocalMem descriptor = Descriptor(d.sddl);
            ASSERT_TRUE(descriptor);
            const WriteAccessCheck check =
                CheckAdminOnlyWrite(descriptor.get(), TrustedUser(t.token));
            EXPECT_EQ(check.access, t.whole ? d.whole : d.split) << WideToUtf8(d.sddl);
            EXPECT_EQ(check.who, t.whole ? d.wholeWho : d.splitWho);
        }
    }

    // The whole path: a folder and program of the user's own pass with a
    // whole token and are refused, as ever, with a split one.
    TempFolder folder(L"folder-trust-whole");
    const std::wstring appPath = folder / L"TamberPptTool.exe";
    WriteBytes(appPath, {'M', 'Z'});
    const std::wstring usersOwn = descriptors[0].sddl;
    auto read = [&](const std::wstring&, UniqueLocalMem& descriptor) -> DWORD {
        descriptor = Descriptor(usersOwn);
        return ERROR_SUCCESS;
    };
    std::wstring refusal, note;
    EXPECT_TRUE(
        CheckElevatedTargets(appPath, read, TokenOfUser(TokenElevationTypeDefault), refusal, note))
        << WideToUtf8(refusal);
    EXPECT_FALSE(CheckElevatedTargets(appPath, read, SplitToken(), refusal, note));
    EXPECT_EQ(refusal, L"程序文件夹的所有者不是管理员，为安全起见不以管理员身份更新");
}

// The elevated path: the folder, then the program file when there is one,
// each read through the seam; the first that fails is named.
TEST(FolderTrustTest, ElevatedTargetsAreTheFolderAndTheProgram) {
    TempFolder folder(L"folder-trust");
    const std::wstring appPath = folder / L"TamberPptTool.exe";
    const std::wstring adminOnly = L"O:" + kTrustedInstaller + L"D:PAI" + kProgramFilesDacl;
    const std::wstring usersModify = L"O:BAD:" + kAdminsAndSystem + L"(A;;0x1301bf;;;BU)";
    const std::wstring userOwned = L"O:S-1-5-21-1-2-3-1001D:" + kAdminsAndSystem;
    const std::wstring why = L"，为安全起见不以管理员身份更新";
    struct Case {
        const char* what;
        bool programThere;
        std::wstring folderSddl;  // empty: the read fails with access denied
        std::wstring programSddl;
        std::wstring refusal;  // empty: passes
        size_t reads;
    };
    const Case cases[] = {
        {"both administrators' only", true, adminOnly, adminOnly, L"", 2},
        {"no program yet: the folder alone", false, adminOnly, usersModify, L"", 1},
        {"Users may change the folder", true, usersModify, adminOnly,
         L"程序文件夹不只是管理员可写" + why, 1},
        {"Users may change the program", true, adminOnly, usersModify,
         L"程序文件不只是管理员可写" + why, 2},
        {"a user owns the folder", true, userOwned, adminOnly,
         L"程序文件夹的所有者不是管理员" + why, 1},
        {"a user owns the program", true, adminOnly, userOwned, L"程序文件的所有者不是管理员" + why,
         2},
        {"the folder's permissions cannot be read", true, L"", adminOnly,
         L"读不出程序文件夹的权限（错误码 5）" + why, 1},
        {"the program's cannot", true, adminOnly, L"", L"读不出程序文件的权限（错误码 5）" + why,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.programThere)
            WriteBytes(appPath, {'M', 'Z'});
        else
            ::DeleteFileW(appPath.c_str());
        std::map<std::wstring, std::wstring> given{{folder.path(), c.folderSddl},
                                                   {appPath, c.programSddl}};
        std::vector<std::wstring> asked;
        auto read = [&](const std::wstring& path, UniqueLocalMem& descriptor) -> DWORD {
            asked.push_back(path);
            auto found = given.find(path);
            if (found == given.end() || found->second.empty())
                return ERROR_ACCESS_DENIED;
            descriptor = Descriptor(found->second);
            return ERROR_SUCCESS;
        };
        std::wstring refusal, note;
        const bool passed = CheckElevatedTargets(appPath, read, SplitToken(), refusal, note);
        EXPECT_EQ(passed, c.refusal.empty());
        EXPECT_EQ(refusal, c.refusal) << WideToUtf8(refusal);
        EXPECT_EQ(note.empty(), c.refusal.empty()) << WideToUtf8(note);
        ASSERT_EQ(asked.size(), c.reads);
        EXPECT_EQ(asked[0], folder.path());
        if (c.reads > 1) {
            EXPECT_EQ(asked[1], appPath);
        }
    }
}

// Wine keeps no descriptor of its own: every file and folder reads as owned by
// the user, who may do anything with it. Read for real, the check refuses
// such a folder, as it would on Windows.
TEST(FolderTrustTest, WinesRealFolderIsTheUsers) {
    TempFolder folder(L"folder-trust-real");
    const std::wstring appPath = folder / L"TamberPptTool.exe";
    WriteBytes(appPath, {'M', 'Z'});
    UniqueLocalMem descriptor;
    ASSERT_EQ(ReadFileSecurity(folder.path(), descriptor), 0u);
    EXPECT_EQ(CheckAdminOnlyWrite(descriptor.get()).access, WriteAccess::OwnerNotAdmin);
    std::wstring refusal, note;
    const std::optional<TokenElevationFacts> token = ReadTokenElevation(::GetCurrentProcess());
    ASSERT_TRUE(token);
    // Wine's token is the elevated half of a split one, as with UAC on.
    EXPECT_EQ(token->type, TokenElevationTypeFull);
    EXPECT_FALSE(CheckElevatedTargets(appPath, &ReadFileSecurity, token, refusal, note));
    EXPECT_EQ(refusal, L"程序文件夹的所有者不是管理员，为安全起见不以管理员身份更新");
}

// The user SID read from the real token is the one Wine makes every file's
// owner: what a whole token would let own the folder.
TEST(FolderTrustTest, TheTokensUserIsReadFromTheRealToken) {
    TempFolder folder(L"folder-trust-user");
    const std::optional<TokenElevationFacts> token = ReadTokenElevation(::GetCurrentProcess());
    ASSERT_TRUE(token);
    ASSERT_FALSE(token->user.empty());
    UniqueLocalMem descriptor;
    ASSERT_EQ(ReadFileSecurity(folder.path(), descriptor), 0u);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(::GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted));
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(::EqualSid(owner, const_cast<BYTE*>(token->user.data())));
    std::optional<TokenElevationFacts> whole = token;
    whole->type = TokenElevationTypeDefault;
    EXPECT_EQ(TrustedUser(token), nullptr);
    ASSERT_NE(TrustedUser(whole), nullptr);
    EXPECT_TRUE(::EqualSid(TrustedUser(whole), owner));
}

}  // namespace
}  // namespace tpt
