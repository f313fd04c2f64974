/*
 * Holds the fixed table the import hub builds its cards from; the target of a chosen card goes to
 * ImportHubModel::openCard, which decides what happens.
 */
#include "import/hub/import_hub_cards.h"

// The table is built on the first call and each call returns the same one. Two entries share
// "mchImport", so a target does not identify a card; an empty target makes openCard do nothing.
const std::vector<HubCardEntry>& importHubCards() {
  // Ambisonics and multichannel files both go through the multichannel import.
  static const std::vector<HubCardEntry> cards{
      {"square.stack.3d.up", "imp_stems", "imp_stems_d", "stemImport"},
      {"waveform.badge.magnifyingglass", "imp_adm", "imp_adm_d", "admImport"},
      {"shippingbox", "imp_iamf", "imp_iamf_d", "iamfImport"},
      {"arrow.up.left.and.arrow.down.right", "imp_upmix", "imp_upmix_d", "liftHub"},
      {"circle.hexagongrid", "imp_ambi", "imp_ambi_d", "mchImport"},
      {"circle.grid.cross", "imp_array", "imp_array_d", "arrayImport"},
      {"mic.badge.plus", "imp_rec", "imp_rec_d", "arrayRecorder"},
      {"slider.horizontal.3", "imp_arred", "imp_arred_d", "arrayEditor"},
      {"film.stack", "imp_iab", "imp_iab_d", kImportHubIABTarget},
      {"rectangle.split.3x1", "imp_mch", "imp_mch_d", "mchImport"},
      {"film", "imp_video", "imp_video_d", "videoSync"},
      {"pianokeys", "imp_midi", "imp_midi_d", ""},
      {"bubble.left.and.text.bubble.right", "imp_wish", "imp_wish_d", kImportHubMailTarget},
  };
  return cards;
}
