#pragma once
// An output written under a hidden name in its target's folder and given a
// visible name only once it is complete, so that a crash, a failure or a
// cancel never leaves a partial file under a name that looks finished, and
// nothing already there is replaced. A process killed while writing leaves
// only the hidden file (named after its process id). Any thread.
#include <optional>
#include <string>

class HiddenOutput {
 public:
  // A new empty hidden file in `folder` whose name ends in `extension` (".wav"):
  // some writers choose the format by it. path() is empty when none can be made.
  HiddenOutput(const std::string& folder, const std::string& extension);
  ~HiddenOutput();  // a file not published goes
  HiddenOutput(const HiddenOutput&) = delete;
  HiddenOutput& operator=(const HiddenOutput&) = delete;

  const std::string& path() const { return path_; }

  // Moves the file to `wanted` or, when that name is taken (also by a file
  // that appears meanwhile), to the next free numbered name (uniqueFileURL);
  // never replaces anything. The name it got, or none.
  std::optional<std::string> publish(const std::string& wanted);

 private:
  std::string path_;
};
