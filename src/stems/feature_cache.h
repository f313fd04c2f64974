#pragma once
// Remembered stem features: one record per file version, keyed by the file's
// path, size and modification second, kept in "feature_cache.json" in the
// support folder. Loaded once; grows with every analysis, never pruned. One
// lock serialises the map and the file across analyzers. Any thread.
#include "project/stem_features.h"

#include <QString>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TALVENFeatureCache {
 public:
  static TALVENFeatureCache& shared();

  // "path|size|mtime seconds"; none when the file's attributes cannot be read.
  static std::optional<std::string> key(const std::string& path);
  // <support folder>/feature_cache.json (the folder is made).
  static QString fileURL();

  std::optional<TLVStemFeatures> lookup(const std::string& key) const;
  // Puts the entries into the map and rewrites the file whole, compactly; an
  // empty list writes nothing. A failed write keeps the entries in memory.
  void save(const std::vector<std::pair<std::string, TLVStemFeatures>>& entries);

 private:
  TALVENFeatureCache();
  mutable std::mutex mutex_;
  std::unordered_map<std::string, TLVStemFeatures> map_;
};
