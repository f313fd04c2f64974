#pragma once
// Where a project's floor image lies, for every view that draws the room.
// Main thread.
#include <QString>
#include <string>

// The floor image "world/<fileName>" in the project folder. The name comes
// from a package, so it is used only when it is a plain file name (no "/", no
// "..", no leading ".") of a regular file that stays inside that folder once
// links are followed; otherwise none (empty), with a warning in the log when a
// name was given.
std::string worldFloorImage(const QString& projectDir, const std::string& fileName);
