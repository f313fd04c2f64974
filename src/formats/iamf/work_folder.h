#pragma once
// A job's private working folder below the temporary base, deleted with all it
// holds when the job's scope ends, whatever the outcome. Job threads.
#include <string>
#include <system_error>

// A fresh UUID as upper-case text without braces.
std::string freshUUIDText();

// Puts the file in the destination's place: a rename, or across file systems a
// copy under a temporary name beside the destination renamed over it, so that
// an older file at the destination stays until the new one is whole.
std::error_code moveInPlace(const std::string& file, const std::string& destination);

class TALVENWorkFolder {
 public:
  // Makes "<temporary base>/<name>"; path() is empty when it cannot be made.
  explicit TALVENWorkFolder(const std::string& name);
  ~TALVENWorkFolder();
  TALVENWorkFolder(const TALVENWorkFolder&) = delete;
  TALVENWorkFolder& operator=(const TALVENWorkFolder&) = delete;

  const std::string& path() const { return path_; }
  // A path inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
