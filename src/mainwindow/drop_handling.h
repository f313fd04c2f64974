#pragma once
// Files dropped on the main window. In mode "edit" every dropped wav, m4a or
// aac file is imported (each followed by a rebuild of the 3D objects) and a
// dropped package goes through openPackageURL, question included, so a drop
// never replaces unsaved work unasked; an empty drop is taken. In the other
// modes only the first item counts: a package loads into the studio model; an
// empty drop is refused. Only local files count; extensions are compared in
// lower case; folders and other files are ignored.
#include <QList>
#include <QUrl>

class StudioContentView;

// Whether the drop is taken. Called on the main thread when the drop arrives,
// it only reads the mode then; the files are handled afterwards, each queued
// on the main thread (a request finishing on another thread hops there too).
bool handleDrop(StudioContentView& view, const QList<QUrl>& urls);
