#pragma once
// The inspector's path rows for a track moved along a path: the pick of a
// stored path as the track's live path, the live path's running time, the
// path editor window and the bake of the live path into the position lanes.
// The rows follow the live path store and the stage tempo: any change of
// either shows them anew. The motion section embeds them while the track's
// motion source is "path". Main thread only.
class EditInspectorView;
class QWidget;

QWidget* buildPathSection(EditInspectorView& view);
