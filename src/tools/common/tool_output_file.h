#pragma once
// The one way the tools write audio beside the user's files: the writer fills
// a hidden temporary file in the target's folder, and only a complete file
// takes the target's name. A file already there goes to the Trash (or is
// deleted inside the program's own folders) first; when it is still there
// afterwards the write fails and that file stays as it was, never truncated.
// A write that fails or is given up leaves no file behind. Paths are the
// bytes the file system holds, so a name that is no UTF-8 stays as it is. Any
// thread.
#include <QString>

#include <functional>
#include <string>

class ToolOutputFile {
 public:
  // How a file in the way is removed: removeOrTrash unless a caller (a test) says otherwise.
  using Remover = std::function<bool(const QString& path)>;

  explicit ToolOutputFile(const std::string& target, Remover remove = {});
  ~ToolOutputFile();  // not committed: the temporary file goes
  ToolOutputFile(const ToolOutputFile&) = delete;
  ToolOutputFile& operator=(const ToolOutputFile&) = delete;

  // Where the writer writes; empty when no temporary file could be made in the folder.
  const std::string& temporaryPath() const { return temporary_; }
  const std::string& target() const { return target_; }
  // Moves the written file into place; false with the reason otherwise (the
  // temporary file then goes, an older file at the target stays).
  bool commit(QString* error = nullptr);

 private:
  std::string target_;
  std::string temporary_;
  Remover remove_;
  bool committed_ = false;
};
