#pragma once
// The updater's file operations in the main program's folder: leftovers of an
// interrupted run, the streamed download to a temporary name, the executable
// check, the swap with rollback and the version record written through a
// temporary file. Each returns success or fills one Chinese sentence.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "common/HttpFetch.h"
#include "common/Sha256.h"

namespace tpt {

// How long a rename waits for a file another program holds open.
inline constexpr std::chrono::milliseconds kLockedFileWait{10000};

// MoveFileExW replacing the target and written through to disk. A sharing
// violation or access denied is retried with a short back-off for up to
// retryFor; code is the last error.
bool MoveFileRetrying(const std::wstring& from, const std::wstring& to, DWORD& code,
                      std::chrono::milliseconds retryFor = kLockedFileWait);

// The file can be opened for deletion (nobody holds it without delete
// sharing); waited for as MoveFileRetrying waits.
bool WaitUntilNameCanGo(const std::wstring& path, DWORD& code,
                        std::chrono::milliseconds retryFor = kLockedFileWait);

std::wstring AppVersionPath(const std::wstring& appPath);
// The program missing and its ".old" file there (a swap cut off half way):
// the ".old" file gets the program's name back. False when it is still
// missing afterwards.
bool RestoreProgram(const std::wstring& appPath);
// RestoreProgram, then removes the temporary names of an earlier run; when
// the program could not be put back, its ".old" and ".new" copies stay.
void CleanLeftovers(const std::wstring& appPath);

// Streams url to dest + ".part", flushes it to disk and renames it to dest
// when complete. A set cancel flag stops the transfer between two pieces, a
// body beyond limits.maxBytes stops it at once; the partial file is removed.
bool DownloadToFile(const std::wstring& url, const std::wstring& dest, const BodyLimits& limits,
                    std::wstring& error, int timeoutMs);

bool IsExecutableFile(const std::wstring& path);
// The file's size and SHA-256, read back from disk piece by piece.
bool FileMatchesDigest(const std::wstring& path, uint64_t size, const Sha256Digest& digest);

// The program also as ".old" (a hard link), then the new file over the
// program's name in one write-through rename, then ".old" removed: the program
// file is there at every moment, and a failure leaves it untouched. Where no
// hard link can be made (FAT32, exFAT, some network shares), or the program's
// name cannot be replaced, the program is renamed to ".old" and the new file
// takes its name; on a failure the program is moved back. When even that
// fails, both files stay and the text names the ".old" file.
bool ReplaceProgram(const std::wstring& appPath, const std::wstring& newPath, std::wstring& error);

// CreateHardLinkW; code is its error.
bool MakeHardLink(const std::wstring& link, const std::wstring& existing, DWORD& code);
using HardLinkMaker = bool (*)(const std::wstring& link, const std::wstring& existing, DWORD& code);
// The same with the link maker given: tests play a file system without links.
bool ReplaceProgram(const std::wstring& appPath, const std::wstring& newPath, std::wstring& error,
                    HardLinkMaker makeLink);
bool WriteVersionFile(const std::wstring& path, const std::wstring& text, std::wstring& error);

}  // namespace tpt
