#pragma once
// The formats a batch export writes each project in: the key that names the
// format (in lower case; upper-cased in output file names), the output file's
// extension, the speaker layout handed to the layout-dependent writers and the
// loudness target of the formats that have one. Plain values; any thread.
#include <QHashFunctions>
#include <QString>

#include <vector>

struct TALVENBatchFormat {
  QString key;
  QString ext;       // without the dot
  QString layout;
  QString loudness;  // empty: none

  // The fixed table, in the order of the window's toggles and of the jobs of one project.
  static const std::vector<TALVENBatchFormat>& all();

  friend bool operator==(const TALVENBatchFormat&, const TALVENBatchFormat&) = default;
};

size_t qHash(const TALVENBatchFormat& format, size_t seed = 0) noexcept;
