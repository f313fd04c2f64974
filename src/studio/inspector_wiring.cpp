#include "inspector/edit_inspector_view.h"
#include "mainwindow/side_pane_views.h"
#include "mixer/voice_mixer.h"
#include "studio/wiring.h"

void wireInspector() {
  sidePaneViews.inspector = [](const InspectorPanelInputs& inputs) -> QWidget* {
    TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    return new EditInspectorView(inputs, [&mixer](const std::string& trackId) { return mixer.level(trackId); });
  };
}
