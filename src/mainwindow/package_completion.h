#pragma once
// The ends of the main view's roads to a project package: what follows a
// package opened into the editing project, the save behind the toolbar's save
// button, and the panel that writes the project to a package the user names.
// Main thread; the panel and the question are modal.
#include <QString>

class StudioContentView;

// After the project opened the package at path: on success the package leads
// the recent projects, the 3D objects are rebuilt, a package whose tracks carry
// stem roles asks whether it is a stem split (yes: the roles stay; no: the
// roles go; cancel: an empty session), and playback is reset so that the next
// play loads the opened project afresh. A failed open changes nothing here.
void afterPackageOpened(StudioContentView& view, bool ok, const QString& path);

// Writes the project to the package it came from, or through the export panel
// when it has none yet. True only when a package was really written.
bool saveProject(StudioContentView& view);

// The save panel for a package, proposing the title (or the text of
// "untitled") followed by ".tlv"; a confirmed place is written and becomes the
// project's file. Adds no recent project. True only when the package was written.
bool exportPackagePanel(StudioContentView& view);

// The name the export panel proposes for a project titled so.
QString exportPackageName(const QString& title);
