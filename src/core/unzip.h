#pragma once
// Unpacks a ZIP archive (a ".tlv" package or any other) into a folder, in
// process. Entries with an absolute name, a ".." component or a symbolic link,
// two entries of one path, an entry declaring more than its limit, and files
// that would leave less than 1 GiB free on the target refuse the whole archive
// before anything is written; no file is created through a link found in the
// folder, so every file lands inside it, and no entry writes more than it
// declares. Existing files are overwritten. A failure part-way removes every
// file and folder the unpacking made, so what it wrote never outlives it.
// Any thread except the render thread; blocks while it works.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// How far an unpacking has come, for a reader on another thread: total is set
// once the archive's entries are known, done grows as file bytes are written.
struct TALVENUnzipProgress {
  std::atomic<uint64_t> total{0};
  std::atomic<uint64_t> done{0};
  // 0 … 1; 0 while the total is unknown or zero.
  double fraction() const;
};

// kPackageDocumentMaxBytes for the documents at a package's root, no limit
// (UINT64_MAX) for any other entry.
uint64_t packageEntryMaxBytes(const std::string& name);

struct TALVENUnzipOptions {
  // False copies stored entries without their CRC-32 check: a quicker open of a
  // package this program wrote. Compressed entries are always checked.
  bool checkCRC = true;
  TALVENUnzipProgress* progress = nullptr;  // optional; outlives the call
  // The most bytes an entry may unpack to, by its name as stored: by default a
  // package's manifest.json and spatial.json are limited to what their readers
  // take (kPackageDocumentMaxBytes), other entries only by the room on the target.
  std::function<uint64_t(const std::string& name)> entryLimit = packageEntryMaxBytes;
};

// Throws TALVENError unzipFailed: "abgebrochen" when a job cancel was requested
// (jobCancelRequested), else "unzip returned <n>" with the exit status the
// system's unzip tool gives for the same failure: 9 archive missing or not a
// ZIP, 3 an entry refused, 2 a damaged entry, 50 a file that cannot be written
// or no room for the files, 81 an unsupported compression or encryption.
void talvenUnzip(const QString& archive, const QString& destination, const TALVENUnzipOptions& options = {});
