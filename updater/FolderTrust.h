#pragma once
// Whether an elevated updater may work in the program's folder. As
// administrator it renames, writes and deletes files there; a folder or a
// program file that someone else may change lets that someone swap in what
// the administrator then places or runs (a planted link, a changed new
// program between its check and its rename). So it works only where none but
// Administrators, SYSTEM and TrustedInstaller can change anything, and, where
// the updater's token is a whole one, the user it runs as.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "updater/ProcessToken.h"
#include "common/WinHandles.h"

namespace tpt {

enum class WriteAccess {
    AdminOnly,       // only Administrators, SYSTEM, TrustedInstaller (and the user given)
    OwnerNotAdmin,   // someone else owns it, and an owner may always rewrite its DACL
    NoDacl,          // a NULL DACL: everyone may do anything
    OthersMayWrite,  // an allow entry lets someone else change it, or one not understood
};

struct WriteAccessCheck {
    WriteAccess access = WriteAccess::AdminOnly;
    std::wstring who;  // the owner or the principal at fault, as a SID string (for the log)
};

// Rights that change a file or folder, what it holds or who may change it:
// writing and appending data (adding files and subfolders to a folder), its
// extended attributes and attributes, deleting it or what is in it, and
// rewriting its DACL or owner. Generic rights count as what they map to.
inline constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                               FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE |
                                               WRITE_DAC | WRITE_OWNER;

// Looks only at the descriptor's owner and DACL. An entry for OWNER RIGHTS
// stands for the owner, which is checked on its own; one for CREATOR OWNER
// stands for whoever creates something inside, which takes a right to add
// files that the check allows no one else. Both pass for that. Inherit-only
// entries count: they give their rights on what is created inside, such as the
// new program before it takes its name. A deny entry takes rights only from
// later allow entries of the same SID (or of any SID when it denies Everyone)
// with the same inheritance; conditional deny entries take nothing.
// user: a SID trusted as Administrators are, or none.
WriteAccessCheck CheckAdminOnlyWrite(PSECURITY_DESCRIPTOR descriptor, PSID user = nullptr);

// Whom, besides Administrators, SYSTEM and TrustedInstaller, an elevated
// updater with this token may let own and change its folder: the token's user
// where the token is a whole one (TokenElevationTypeDefault, elevated: UAC is
// off, so every program of that user runs as administrator and nothing less
// privileged runs as the user to plant a file); none where it is the elevated
// half of a split one (TokenElevationTypeFull: UAC on, the user's other
// programs run with the filtered half), or cannot be read. The SID is the
// one in token, valid as long as token is.
PSID TrustedUser(const std::optional<TokenElevationFacts>& token) noexcept;

// Reads a path's owner and DACL (GetNamedSecurityInfoW) into descriptor;
// 0 or the Windows error.
DWORD ReadFileSecurity(const std::wstring& path, UniqueLocalMem& descriptor);
using SecurityReader = std::function<DWORD(const std::wstring& path, UniqueLocalMem& descriptor)>;

// Checks the program's folder and, when it exists, the program file, before an
// elevated updater changes anything. False with the status line in refusal and
// a line for the log in note.
// token: the updater's own (ReadTokenElevation of this process).
bool CheckElevatedTargets(const std::wstring& appPath, const SecurityReader& read,
                          const std::optional<TokenElevationFacts>& token, std::wstring& refusal,
                          std::wstring& note);

}  // namespace tpt
