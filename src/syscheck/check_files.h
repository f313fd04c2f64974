#pragma once
// The files the system check writes to measure the disk and the package reader:
// where they go, whether the disk has room for them, and how they are named.
// Any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The check's private folder in the user's cache folder ("talven-check", mode
// 0700), made when missing; none when it cannot be made or is not ours. Files
// go there and not to the temporary folder, which is often a RAM-backed tmpfs
// that would measure memory instead of the disk.
std::optional<std::string> systemCheckFolder();

// Bytes free for this user in the file system holding `folder`; none when
// statvfs cannot tell.
std::optional<uint64_t> folderFreeBytes(const std::string& folder);

// Asks how many bytes are free where the check writes; folderFreeBytes but in tests.
using FreeBytesProbe = std::function<std::optional<uint64_t>(const std::string& folder)>;

// Whether the folder has `bytes` plus a tenth to spare, so that the check never
// fills the disk it measures.
bool roomForCheckFile(const FreeBytesProbe& freeBytes, const std::string& folder, uint64_t bytes);

// folder + "/" + prefix + the upper-case text of a fresh UUID + extension.
std::string checkFilePath(const std::string& folder, const std::string& prefix, const std::string& extension);

// Seconds of the monotonic clock.
double monotonicSeconds();
