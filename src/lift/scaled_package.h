#pragma once
// A package of the project whose every track volume carries a factor, written
// from a detached copy: the user's project (its tracks, mixer, current file and
// dirty flag) stays as it is. Main thread (it reads the project).
#include <QString>

class EditProject;

// The copy's audio files are hard links to the project's (copies where a link
// cannot be made). False when the copy cannot be made or the package written.
bool writeScaledPackageCopy(const EditProject& project, const QString& target, float volumeFactor);
