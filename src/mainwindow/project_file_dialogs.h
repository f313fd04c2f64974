#pragma once
// The main view's modal questions and file panels around the editing project:
// opening a package (by panel or by path), a new project, importing audio,
// saving a copy under a new package, and the question before quitting.
// Failures of the project's own work show as its lastError; the questions add
// no alert of their own, except that a save the user asked for and that did
// not happen stops what was to follow it. Main thread.
#include <QString>

class StudioContentView;

// The open panel for one package; a chosen one goes to openPackageURL.
void runOpenPanel(StudioContentView& view);
// Opens the package at path: in the create tab (after its hand-over), in mode
// "edit" (from "player"); in mode "react" it loads into the studio model only.
// A project with tracks asks first: save (only a package really written goes
// on), discard, or cancel. Then the player lets go of the project and the
// package opens, with afterPackageOpened as its completion.
void openPackageURL(StudioContentView& view, const QString& path);
// Whether an import may replace the project with a new one: at once for a
// clean project; a dirty one asks as the open does (save, discard, cancel).
bool mayReplaceForImport(StudioContentView& view);
// The rows of an import are about to become the project: from the welcome
// page the create tab (in mode "edit") comes to show them, as an opened
// package does; any other tab stays.
void showImportedProject(StudioContentView& view);
// A new, empty project in the session folder: asks about unsaved work (a
// dirty project: save, discard, cancel; a clean one with tracks: go or cancel)
// and, outside the session folder, whether the project folder is kept or goes
// to the Trash; then opens the profile sheet.
void confirmNewProject(StudioContentView& view);
// The import panel (wav, m4a, aac; several files): each in panel order, then the 3D objects.
void runImportPanel(StudioContentView& view);
// The save panel for a copy, proposing "<title> Copy" ("talven Project Copy"
// untitled): the project is written there, goes on under that file and leads
// the recent projects.
void runDuplicatePanel(StudioContentView& view);
// Whether quitting or closing may go on: at once for a clean project; a dirty
// one asks save (only when the files were really written), discard, or cancel.
bool confirmQuit(StudioContentView& view);
// The save answer of the quit and new-project questions: playback stops so
// that the autosave writes; a write that failed leaves the project dirty with
// "export_failed" shown and gives false.
bool saveBeforeLeaving(StudioContentView& view);
// The name the duplicate panel proposes for a project titled so.
QString duplicatePackageName(const QString& title);
