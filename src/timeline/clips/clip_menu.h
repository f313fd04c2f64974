#pragma once
// A clip's context menu: settings, rename, colour, lock, the moves, both fade
// submenus with their presets, split, trim reset and delete. Texts, check
// marks and enabled states come from the copy of the track taken here; the
// entries act on the project's track with the same id. Main thread only.
#include <QString>

class QMenu;
class QWidget;
class TimelinePanelModel;
struct EditTrack;

QMenu* buildClipContextMenu(TimelinePanelModel& model, const EditTrack& track, QWidget* parent);

// A fade preset's entry text: "fade_off" for 0, else "fade_sec" filled with the seconds.
QString fadePresetText(double seconds);
