/*
 * Answers the export sheet's questions with plain functions over text and numbers, keeping no
 * state. The tags in the rows are the link between them: a section stores the chosen tag, or the
 * number or flag it spells, and later passes the stored value back to the predicates here. So a
 * tag such as "stereo" or "binaural" must be changed in the rows and the predicates together.
 */
#include "export/hub/export_sheet_rules.h"

#include "analysis/loudness_target.h"
#include "analysis/ref_profile.h"
#include "core/speaker_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace {

// Whole numbers only, since the sheet reads the chosen tag back as an integer: 48 is offered as
// "48 fps" and carries "48".
constexpr std::array<int, 6> kIABFrameRates{24, 25, 30, 48, 50, 60};
constexpr std::array<std::string_view, 6> kIAMFLayouts{"7.1.4", "5.1.4", "5.1.2", "7.1", "5.1", "2.0"};
constexpr std::array<std::string_view, 3> kBinauralLayouts{"5.1.4", "7.1.4", "9.1.6"};

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  // std::tolower takes the values of unsigned char; passing it a negative char would be undefined
  // behaviour.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

// Matched exactly, capitals included: "IAB" gives the iab section, "iab" falls through to the
// multichannel one.
ExportSheetSection exportSheetSection(std::string_view kind) {
  if (kind == "TLVD") return ExportSheetSection::codec;
  if (kind == "ADM") return ExportSheetSection::dolby;
  if (kind == "IAB") return ExportSheetSection::iab;
  if (kind == "IAMF") return ExportSheetSection::iamf;
  if (kind == "BIN") return ExportSheetSection::binaural;
  if (kind == "AMBI") return ExportSheetSection::ambisonics;
  if (kind == "VIDEO") return ExportSheetSection::video;
  return ExportSheetSection::multichannel;
}

std::string exportSheetTitleKey(std::string_view kind) { return "exp_" + lowerCased(kind); }

std::string exportSheetSubtitleKey(std::string_view kind) { return exportSheetTitleKey(kind) + "_sheet"; }

std::vector<ExportSheetRow> tlvdCodecRows() {
  return {{"exp_tlvd_opus", true, "opus"}, {"exp_tlvd_pcm16", true, "pcm16"}};
}

std::vector<TALVENPickerRow> iabFrameRateRows() {
  std::vector<TALVENPickerRow> rows;
  for (const int fps : kIABFrameRates) rows.push_back({std::to_string(fps) + " fps", std::to_string(fps)});
  return rows;
}

std::vector<TALVENPickerRow> iamfLayoutRows() {
  std::vector<TALVENPickerRow> rows;
  for (const std::string_view key : kIAMFLayouts) rows.push_back(layoutPickerRow(std::string(key)));
  return rows;
}

std::vector<TALVENPickerRow> loudnessTargetRows() {
  std::vector<TALVENPickerRow> rows;
  for (const TALVENLoudnessTarget& target : TALVENLoudnessTarget::all())
    rows.push_back({loudnessTargetLabel(target), target.id});
  return rows;
}

std::vector<TALVENPickerRow> multichannelLayoutRows() {
  std::vector<TALVENPickerRow> rows;
  for (const std::string_view key : speakerLayoutKeys) rows.push_back(layoutPickerRow(std::string(key)));
  return rows;
}

std::vector<TALVENPickerRow> binauralLayoutRows() {
  std::vector<TALVENPickerRow> rows;
  for (const std::string_view key : kBinauralLayouts) rows.push_back(pickerRow(std::string(key)));
  return rows;
}

std::vector<TALVENPickerRow> headProfileRows(const std::vector<TLVRefProfile>& profiles) {
  std::vector<TALVENPickerRow> rows;
  // The id is carried, not the name, so two profiles of the same name stay apart.
  for (const TLVRefProfile& profile : profiles) rows.push_back({profile.name, profile.id});
  return rows;
}

std::vector<TALVENPickerRow> ambisonicsOrderRows() { return {{"FOA", "1"}, {"HOA2", "2"}, {"HOA3", "3"}}; }

std::vector<ExportSheetRow> binauralModeRows() {
  return {{"exp_bin_stereo", true, "stereo"}, {"exp_bin_bin", true, "binaural"}};
}

std::vector<ExportSheetRow> videoPictureRows() {
  return {{"exp_vid_file", true, "false"}, {"exp_vid_black", true, "true"}};
}

std::vector<ExportSheetRow> videoAudioRows() {
  return {{"exp_bin_bin", true, "binaural"}, {"exp_bin_stereo", true, "stereo"}, {"IAMF (MP4Box)", false, "iamf"}};
}

// Tests for the one mode that shuts the pickers, whereas the note below tests for the one that
// shows it: a third mode would enable the pickers and hide the note.
bool binauralPickersEnabled(std::string_view binMode) { return binMode != "stereo"; }

bool binauralProfileNoteShown(std::string_view binMode) { return binMode == "binaural"; }

bool videoOffsetRowShown(bool vidBlack) { return !vidBlack; }

bool layoutTravelsAsIAMF(std::string_view layout) { return admPackFormatID(layout).has_value(); }

std::string projectFrameRateText(double fps) {
  char text[64];
  // Rounded for display: 23.976 reads "24 fps", and 0, passed when there is no project, reads "0
  // fps". A longer text would be cut at the buffer's end.
  std::snprintf(text, sizeof text, "%.0f fps", fps);
  return text;
}
