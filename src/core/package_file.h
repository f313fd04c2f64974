#pragma once
// Files named by a package, project or preset: a name taken from such a file is
// used only when it resolves to a regular file inside its own folder. Any thread.
#include <optional>
#include <string>

// The canonical path of folder/name when that is a regular file inside the
// folder; none for an empty or absolute name, a ".." component, a NUL, a link
// that leads outside, or anything that is not a regular file.
std::optional<std::string> packageFilePath(const std::string& folder, const std::string& name);
