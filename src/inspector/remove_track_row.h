#pragma once
// The inspector's last row: the button that removes the track from the
// project, at once and without a question (its file goes as deleteTrack
// decides), then asks the main window to rebuild its rows and scene.
class EditInspectorView;
class QWidget;

QWidget* removeTrackRow(EditInspectorView& view);
