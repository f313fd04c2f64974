#pragma once
// The speaker-label rows of the identity block: an object's anchor, a bed
// track's label. Both offer the fourteen canonical labels and warn when the
// active rig has no speaker for the chosen one; the bed label also marks a
// label another bed track already holds. Main thread only.
class EditInspectorView;
class QWidget;

QWidget* anchorBlock(EditInspectorView& view);
QWidget* bedLabelBlock(EditInspectorView& view);
