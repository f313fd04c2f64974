/*
 * Supplies the fixed list that the export hub is laid out from, with the command text of each card
 * as its last field.
 */
#include "export/hub/export_hub_cards.h"

// Built on the first call and returned by reference, so it lasts until the program ends. The
// command texts must match exportHubCommandOf letter for letter.
const std::vector<HubCardEntry>& exportHubCards() {
  // The package starts at once, "MAIL" writes the format wish, the others open their settings sheet.
  static const std::vector<HubCardEntry> cards{
      {"shippingbox.fill", "exp_tlv", "exp_tlv_d", "TLV"},
      {"antenna.radiowaves.left.and.right", "exp_tlvd", "exp_tlvd_d", "TLVD"},
      {"waveform.badge.plus", "exp_adm", "exp_adm_d", "ADM"},
      {"globe", "exp_iamf", "exp_iamf_d", "IAMF"},
      {"rectangle.split.3x1", "exp_mch", "exp_mch_d", "MCH"},
      {"headphones", "exp_bin", "exp_bin_d", "BIN"},
      {"circle.hexagongrid", "exp_ambi", "exp_ambi_d", "AMBI"},
      {"film.stack", "exp_iab", "exp_iab_d", "IAB"},
      {"film", "exp_video", "exp_video_d", "VIDEO"},
      {"dot.radiowaves.left.and.right", "exp_alive", "exp_alive_d", ""},
      {"bubble.left.and.text.bubble.right", "exp_wish", "exp_wish_d", "MAIL"},
  };
  return cards;
}
