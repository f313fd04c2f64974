#pragma once
// Size and clearing of the player cache folder (<temporary base>/cache), by the
// name prefix of its entries ("lift_", "adm_", "mc_", "vid_"; empty for all).
// Symbolic links are never followed: a link counts as nothing and clearing
// removes the link, not what it points to. Any thread.
#include <QString>
#include <cstdint>

// The folder itself, without a trailing slash.
QString playerCacheRoot();
// Total bytes of the files under every entry whose name begins with prefix;
// a missing or unreadable folder, and a file whose size cannot be read, count 0.
int64_t playerCacheBytes(const QString& prefix);
// Deletes every entry whose name begins with prefix; errors are ignored.
void clearPlayerCache(const QString& prefix);
// "%.0f MB" (of 1,048,576 bytes) below 1,024 MB, else "%.1f GB".
QString playerCacheSizeText(int64_t bytes);
