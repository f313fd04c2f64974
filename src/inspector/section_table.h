#pragma once
// The inspector's collapsible sections: for each id its title, its header's
// indicator (an on/off dot or the always-on mark), its reset and the builder
// of its content. Which of them a track shows comes from visibleSections.
// A section's content reads the view's track copy and writes through the
// view (see EditInspectorView). Main thread only.
#include "project/edit_track.h"

#include <QString>
#include <functional>
#include <vector>

class EditInspectorView;
class QWidget;

struct InspectorSectionEntry {
  InspectorSectionEntry(QString sectionId, QString title) : id(std::move(sectionId)), titleKey(std::move(title)) {}

  QString id;
  QString titleKey;
  // The header's on/off dot: its state and its switch. Empty: the always-on mark.
  std::function<bool(const EditTrack&)> isOn;
  std::function<void(EditInspectorView&, bool on)> setOn;
  // Empty: the header has no reset button.
  std::function<void(EditInspectorView&)> reset;
  // Builds the content column for the view's track.
  std::function<QWidget*(EditInspectorView&)> content;
};

// Every section by id, in the inspector's order. Inspectors built after a
// change of the table show it; those on screen keep the rows they have.
const std::vector<InspectorSectionEntry>& inspectorSectionTable();

// The motion and wobble sections, which sit between "position" and "physics".
// They are built from the motion folder's views, so the composition root hands
// them in before any inspector is built; without them the table has neither.
void setMotionSectionEntries(std::vector<InspectorSectionEntry> entries);
