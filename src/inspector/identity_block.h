#pragma once
// The top of the inspector, never collapsed: number badge (which switches the
// track on and off), name field, import name, type, the anchor or bed-label
// rows of the type, and the track's flag switches. Main thread only.
class EditInspectorView;
class QWidget;

QWidget* identityBlock(EditInspectorView& view);
