/*
 * Builds the context menu of one timeline clip, with an action behind each entry. Labels, ticks
 * and enabled states are fixed from the track as it is when the menu is built, while marker and
 * playhead are read when an entry is chosen. Simple entries call the project directly; those that
 * need typed values open the clip dialog. A locked clip keeps its dialog, colour, unlock and
 * delete entries, and the moving, fading, splitting and trimming ones are greyed out.
 */
#include "timeline/clips/clip_menu.h"

#include "app/lang.h"
#include "core/player_state.h"
#include "project/edit_project.h"
#include "timeline/clips/clip_rules.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QMenu>

namespace {

// The tick is part of the entry's text, so the actions need not be checkable and carry no state to
// keep in step.
const QString kCheck = QStringLiteral("\u2713 ");

void addFadeMenu(QMenu& menu, TimelinePanelModel& model, const EditTrack& track, bool isOut) {
  QMenu* fades = menu.addMenu(localized(isOut ? QStringLiteral("clip_fade_out") : QStringLiteral("clip_fade_in")));
  fades->setEnabled(!track.locked);
  const double fade = isOut ? track.fadeOut : track.fadeIn;
  EditProject& edit = model.edit();
  for (const double preset : timeline::kFadePresets) {
    const QString mark = timeline::fadePresetMatches(fade, preset) ? kCheck : QString();
    // The id and preset are copied, but the project is held by reference and must outlive the
    // menu. With the menu as context, the connection ends when the menu is deleted.
    QObject::connect(fades->addAction(mark + fadePresetText(preset)), &QAction::triggered, &menu,
                     [&edit, id = track.id, isOut, preset] { edit.setClipFade(id, isOut, preset); });
  }
  fades->addSeparator();
  const QString mark = timeline::fadeIsCustom(fade) ? kCheck : QString();
  // A custom length has to be typed, so this goes to the dialog and leaves the fade itself alone.
  QObject::connect(fades->addAction(mark + localized(QStringLiteral("fade_custom"))), &QAction::triggered, &menu,
                   [&model, track] { model.openClipDialog(track); });
}

}  // namespace

QString fadePresetText(double seconds) {
  if (seconds == 0) return localized(QStringLiteral("fade_off"));
  return localized(QStringLiteral("fade_sec")).arg(seconds);
}

// The menu belongs to the parent and is neither shown nor deleted here, so a caller that builds
// one per click has to dispose of it or let the parent collect them.
QMenu* buildClipContextMenu(TimelinePanelModel& model, const EditTrack& track, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("clipMenu"));
  EditProject& edit = model.edit();
  const std::string id = track.id;
  const bool locked = track.locked;
  // Disabled entries stay visible, which keeps the menu's layout the same for locked and unlocked
  // clips. The action is returned for callers that want to mark it.
  const auto add = [menu](const QString& text, bool enabled, auto&& run) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, std::forward<decltype(run)>(run));
    return action;
  };
  // Holds a copy of the track, so the entry does not refer to project data that may have changed
  // by the time it is chosen.
  const auto openDialog = [&model, track] { model.openClipDialog(track); };

  add(localized(QStringLiteral("clip_settings")), true, openDialog);
  menu->addSeparator();
  add(localized(QStringLiteral("clip_rename")), true, openDialog);
  add(localized(QStringLiteral("clip_color")), true, [&model, id] {
    model.colorID = id;
    model.setShowColor(true);
  });
  // The new state is the opposite of the one the label was built from, so the entry does what it
  // says even if the lock changed meanwhile.
  add(localized(locked ? QStringLiteral("clip_unlock") : QStringLiteral("clip_lock")), true,
      [&edit, id, locked] { edit.setClipLock(id, !locked); });
  menu->addSeparator();
  add(localized(QStringLiteral("clip_move_to")), !locked, openDialog);
  add(localized(QStringLiteral("clip_move_marker")), !locked,
      [&edit, id] { edit.setClipStart(id, true, edit.markerTime()); });
  add(localized(QStringLiteral("clip_move_playhead")), !locked,
      [&edit, id] { edit.setClipStart(id, true, transportTime.load(std::memory_order_relaxed)); });
  add(localized(QStringLiteral("clip_move_zero")), !locked, [&edit, id] { edit.setClipStart(id, true, 0); });
  menu->addSeparator();
  addFadeMenu(*menu, model, track, false);
  addFadeMenu(*menu, model, track, true);
  menu->addSeparator();
  // The clip is selected first, then split.
  add(localized(QStringLiteral("split_clip")), !locked, [&model, id] {
    model.selectTrack(id);
    model.edit().splitClip(id);
  });
  // The head trim goes and the clip starts earlier by as much, so the audio
  // stays where it was; a file of unknown length keeps running to its end
  // instead of shrinking to the shortest clip.
  add(localized(QStringLiteral("clip_trim_reset")), !locked,
      [&edit, id, start = track.startOffset - track.trimStart, duration = track.duration] {
        // A clip at 10 s with 3 s trimmed off its head gets start 10 - 3 = 7, and the sound heard
        // at 10 s is still heard there.
        edit.trimClip(id, 0, start);
        if (duration > timeline::kMinVisible)
          edit.setClipEnd(id, duration);
        else
          edit.clearClipEnd(id);
      });
  menu->addSeparator();
  // Stays enabled for a locked clip: the lock guards against edits here, not against deletion. The
  // object name lets other code find this entry.
  QAction* remove = add(localized(QStringLiteral("clip_delete")), true, [&edit, id] { edit.deleteTrack(id); });
  remove->setObjectName(QStringLiteral("destructive"));
  return menu;
}
