/*
 * Fills two program-wide slots, the timeline's panel builder and the add-marker command, which
 * share one guarded pointer to a panel. Building a panel leaves that pointer alone; it moves only
 * when a panel signals that it is shown.
 */
#include "core/slots.h"
#include "mainwindow/studio_content_state.h"
#include "mainwindow/tab_views.h"
#include "app/studio_model.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "studio/wiring.h"
#include "timeline/panel/timeline_panel.h"

#include <QPointer>
#include <memory>

void wireTimeline() {
  // The panel on screen, if any: the add-marker command reaches it and no
  // other, and does nothing once it is gone.
  auto shown = std::make_shared<QPointer<TimelinePanel>>();
  studioTabViews.timeline = [shown](EditProject& edit, StudioModel& model, StudioContentState& state,
                                    std::function<void(double)> onSeek) -> QWidget* {
    // The closure below captures the shared mixer this reference names, so it stays valid after
    // the builder returns.
    TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    auto* panel = new TimelinePanel(
        std::make_unique<TimelinePanelModel>(edit, model.currentTime(), std::move(onSeek), state.show3D()),
        {.isPlaying = [&model] { return model.isPlaying(); },
         .publishLoop = [&mixer] { publishTimelineLoop(mixer); }});
    // The constructor took the starting value; this carries later changes and ends with the panel,
    // its context object.
    QObject::connect(&state, &StudioContentState::show3DChanged, panel,
                     [panel, &state] { panel->model().setShow3D(state.show3D()); });
    QObject::connect(panel, &TimelinePanel::shown, panel, [shown, panel] { *shown = panel; });
    return panel;
  };
  onMarkerAdd.fill([shown] {
    if (*shown) (*shown)->model().addMarker();
  });
}
