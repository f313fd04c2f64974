#pragma once
// The path library and path exchange files. The library is the folder
// <Application Support>/TALVEN/Paths with one "<name>.tlvpath" file per path;
// exchanged copies go through open and save panels as "<name>.tlvpath.json".
// Files hold the path dictionary as UTF-8 JSON, pretty-printed with sorted keys,
// written atomically. Nothing here throws: failures are absent results.
// Main thread (the panels are modal).
#include "project/path.h"

#include <QString>
#include <QStringList>

#include <optional>

// The library folder, created with its parents (a failure shows in the next read or write).
QString pathsFolder();
// The names of the library's paths that loadPath takes, in ascending order;
// empty when the folder cannot be read.
QStringList listPaths();
// The path saved under a name; none when there is none or it does not read as
// a path. A name holding "/" or NUL, or beginning with ".", finds nothing. A
// file above 32 MiB or with more than TALVENPath::maxNodes nodes is refused
// unparsed, with the reason (for the user) in *reason.
std::optional<TALVENPath> loadPath(const QString& name, QString* reason = nullptr);
// The library name a path of this name is saved under: every "/" turned into "-".
QString libraryNameOf(const QString& name);
// Saves under libraryNameOf(name). False when the resulting name is refused
// as above, or when the path cannot be written: a value that is not a finite
// number or a failed write (its reason in *reason); the old file then stays.
bool savePath(const QString& name, bool loop, const TALVENPath::Nodes& nodes, QString* reason = nullptr);
// Removes the path saved under a name; a name refused by loadPath removes nothing.
void deletePath(const QString& name);

// Asks for a file to export to (proposing "<name>.tlvpath.json") and writes the
// path there; the chosen file's name, or none when cancelled or not written
// (the reason in *reason).
std::optional<QString> exportPathPanel(const QString& name, bool loop, const TALVENPath::Nodes& nodes,
                                       QString* reason = nullptr);
// Asks for a JSON or text file and reads it as a path; none when cancelled or
// not a path (refused as loadPath refuses, with the reason in *reason).
std::optional<TALVENPath> importPathPanel(QString* reason = nullptr);
