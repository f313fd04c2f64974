/*
 * Fills the inspector's motion section, motion entry before wobble entry, and sets the side pane's
 * builder, whose views read a track's level from the shared voice mixer at each call.
 */
#include "inspector/edit_inspector_view.h"
#include "inspector/section_table.h"
#include "mainwindow/side_pane_views.h"
#include "mixer/voice_mixer.h"
#include "motion/motion_section.h"
#include "motion/wobble_section.h"
#include "studio/wiring.h"

void wireInspector() {
  setMotionSectionEntries({motionSectionEntry({.startPosition = programMotionStart}), wobbleSectionEntry()});
  sidePaneViews.inspector = [](const InspectorPanelInputs& inputs) -> QWidget* {
    TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    return new EditInspectorView(inputs, [&mixer](const std::string& trackId) { return mixer.level(trackId); });
  };
}
