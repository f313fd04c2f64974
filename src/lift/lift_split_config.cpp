/*
 * Keeps one never-deleted instance holding the split mode, and signals only real changes.
 */
#include "lift/lift_split_config.h"

LiftSplitConfig& LiftSplitConfig::shared() {
  static LiftSplitConfig* config = new LiftSplitConfig;
  return *config;
}

void LiftSplitConfig::setMode(const QString& mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  Q_EMIT modeChanged();
}
