/*
 * Pure mappings without state: the view's tab handler stores the mode the first one returns, so
 * going from dj to create turns player into edit, while leaving create gives player.
 */
#include "mainwindow/studio_content_state.h"

StudioContentState::Mode modeForTab(TALVENMainTab tab, StudioContentState::Mode mode) {
  using Mode = StudioContentState::Mode;
  if (tab != TALVENMainTab::create) return Mode::player;
  return mode == Mode::edit || mode == Mode::react ? mode : Mode::edit;
}

QString modeId(StudioContentState::Mode mode) {
  switch (mode) {
    case StudioContentState::Mode::player: return QStringLiteral("player");
    case StudioContentState::Mode::edit: return QStringLiteral("edit");
    case StudioContentState::Mode::react: return QStringLiteral("react");
  }
  return QStringLiteral("player");
}
