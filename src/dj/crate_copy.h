#pragma once
// The DJ crate: the folder that packages dropped on a deck or on the setlist
// bar are copied into, so a set keeps playing when the original moves. A copy
// is named after the package ("Live.TLV" → "Live.tlv"); a name held by another
// package gets the first six hex digits of its path's SHA-256 ("Set_3FA09C.tlv").
// A copy carries its source's modification time, which with the size tells an
// earlier copy of the same package from a stale or foreign one.
#include <QString>

#include <cstdint>
#include <optional>

// The size of the file at the path, -1 when it cannot be read. Any thread.
int64_t fileSizeBytes(const QString& path);

// The first 6 hexadecimal digits, upper case, of the SHA-256 of the path's UTF-8 bytes. Any thread.
QString shortPathHash(const QString& path);

// The crate folder: the DJ setting's folder, else the music library's
// "tracks"; none when the library's folders cannot be made. Main thread.
std::optional<QString> crateFolderForCopy();

// The package's copy in the crate folder (main thread: crateFolderForCopy then crateCopyInto).
std::optional<QString> crateCopy(const QString& package);

// The package's copy in the crate: the package itself when it lies in the crate
// or below it; an earlier copy of the same size and modification time under its
// name; else a fresh copy, written to a temporary file in the crate and renamed
// into place. None when only a non-regular file is named or the copy fails
// (logged as "crate copy failed: " and the reason); no partial file stays
// behind. Any thread.
std::optional<QString> crateCopyInto(const QString& package, const QString& crate);
