#pragma once
// The updater's file operations in the main program's folder: leftovers of an
// interrupted run, the streamed download to a temporary name, the executable
// check, the swap with rollback and the version record written through a
// temporary file. Each returns success or fills one Chinese sentence.

#include <cstdint>
#include <string>

#include "common/HttpFetch.h"
#include "common/Sha256.h"

namespace tpt {

std::wstring AppVersionPath(const std::wstring& appPath);
void CleanLeftovers(const std::wstring& appPath);

// Streams url to dest + ".part", flushes it to disk and renames it to dest
// when complete. A set cancel flag stops the transfer between two pieces, a
// body beyond limits.maxBytes stops it at once; the partial file is removed.
bool DownloadToFile(const std::wstring& url, const std::wstring& dest, const BodyLimits& limits,
                    std::wstring& error, int timeoutMs);

bool IsExecutableFile(const std::wstring& path);
// The file's size and SHA-256, read back from disk piece by piece.
bool FileMatchesDigest(const std::wstring& path, uint64_t size, const Sha256Digest& digest);

bool ReplaceProgram(const std::wstring& appPath, const std::wstring& newPath, std::wstring& error);
bool WriteVersionFile(const std::wstring& path, const std::wstring& text, std::wstring& error);

}  // namespace tpt
