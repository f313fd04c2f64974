/*
 * Supplies the hub's fixed card table, built on the first call and returned by reference
 * afterwards; the empty text at the end of "lift_stems" is what LiftHubView::openCard treats as no
 * action.
 */
#include "lift/lift_hub_cards.h"

#include "app/maker_addresses.h"

const std::vector<HubCardEntry>& liftHubCards() {
  static const std::vector<HubCardEntry> cards{
      {"square.split.2x1", "lift_lr", "lift_lr_d", "liftSplit:lr"},
      {"square.split.1x2", "lift_ms", "lift_ms_d", "liftSplit:ms"},
      {"square.split.2x2", "lift_lrms", "lift_lrms_d", "liftSplit:lrms"},
      {"square.stack.3d.up", "lift_stems", "lift_stems_d", ""},
      {"point.3.connected.trianglepath.dotted", "lift_dist", "lift_dist_d", "distEditor"},
      {"questionmark.bubble", "lift_miss", "lift_miss_d", maker::kMailURL},
  };
  return cards;
}
