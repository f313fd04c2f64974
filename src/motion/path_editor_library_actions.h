#pragma once
// What the path editor does with the path library and path exchange files:
// a new path, load, duplicate and delete of a library entry, import and
// export through the file panels. Each reports in the editor's status. New
// and duplicated paths get names no saved path holds, so neither ever takes
// the place of a saved one. Main thread (the panels are modal).
#include <QString>
#include <QStringList>

class PathEditorModel;

// A status text: what happened, ": ", then to what.
QString withName(const QString& text, const QString& name);
// A failure's status text followed by " — " and why, when a reason is known.
QString withReason(const QString& text, const QString& reason);

// "Path N" for a library of N − 1 entries, raised to the first such name the
// library does not hold.
QString newPathName(const QStringList& library);
// The first "<name> k" from k = 2 that the library does not hold.
QString duplicateName(const QString& name, const QStringList& library);

// A fresh path with one node at the selected track (else the origin), unsaved.
void newPath(PathEditorModel& model);
// Puts the library entry in place of the working path; a missing or
// unreadable one only shows the failure.
void loadLibraryPath(PathEditorModel& model, const QString& name);
// Saves a copy of the entry under duplicateName and loads it; an entry that
// cannot be read does nothing.
void duplicateLibraryPath(PathEditorModel& model, const QString& name);
// Removes the entry without asking; the working path stays in the editor.
void deleteLibraryPath(PathEditorModel& model, const QString& name);
// Puts a path file chosen in an open panel in place of the working path;
// cancelling or a file that is not a path does nothing, a file refused as too
// large shows why.
void importPath(PathEditorModel& model);
// Writes the working path to a file chosen in a save panel; a path that cannot
// be written shows why.
void exportPath(PathEditorModel& model);
