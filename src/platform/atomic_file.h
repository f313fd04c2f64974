#pragma once
// Rewrites a file safely: the bytes go to a temporary file in the same folder,
// which is then renamed over the target, so a crash or a full disk leaves the
// old file whole. Any thread.
#include <QByteArray>
#include <QString>

// Returns true on success; on failure the target is unchanged and *error (when
// given) holds the reason.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
