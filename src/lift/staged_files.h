#pragma once
// Output files written under temporary names beside their final ones and
// renamed into place only once every one of them is complete: a render that
// fails or is cancelled part-way leaves none of its files, and never a
// half-written file under a final name. One set belongs to one thread.
#include <string>
#include <vector>

class StagedFiles {
 public:
  StagedFiles() = default;
  // Removes every temporary file not committed (and the final files of a
  // commit that failed part-way).
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Registers a final path; gives the temporary path to write it under.
  std::string stage(const std::string& finalPath);
  // Renames every staged file over its final path, in the order staged; false
  // (and nothing of the set left on disk) when a rename fails.
  bool commit();
  // Deletes what was staged or committed so far.
  void discard();

 private:
  struct Entry {
    std::string finalPath, stagedPath;
  };
  std::vector<Entry> entries_;
  size_t renamed_ = 0;  // entries already at their final path
};
