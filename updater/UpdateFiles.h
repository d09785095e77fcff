#pragma once
// The updater's file operations in the main program's folder: leftovers of an
// interrupted run, the streamed download to a temporary name, the executable
// check, the swap with rollback and the version record written through a
// temporary file. Each returns success or fills one Chinese sentence.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "updater/Sha256.h"

namespace tpt {

using ProgressCallback = std::function<void(uint64_t received, uint64_t total)>;

std::wstring AppVersionPath(const std::wstring& appPath);
void CleanLeftovers(const std::wstring& appPath);

// Streams url to dest + ".part" and renames it to dest when complete. With
// cancel set, the transfer stops between two chunks and the partial file is
// removed.
bool DownloadToFile(const std::wstring& url, const std::wstring& dest,
                    const ProgressCallback& progress, std::wstring& error, int timeoutMs,
                    const std::atomic<bool>* cancel = nullptr);

bool IsExecutableFile(const std::wstring& path);
// The file's size and SHA-256, read back from disk piece by piece.
bool FileMatchesDigest(const std::wstring& path, uint64_t size, const Sha256Digest& digest);

bool ReplaceProgram(const std::wstring& appPath, const std::wstring& newPath, std::wstring& error);
bool WriteVersionFile(const std::wstring& path, const std::wstring& text, std::wstring& error);

}  // namespace tpt
