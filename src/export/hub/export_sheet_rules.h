#pragma once
// The arithmetic of the export settings sheet: which section a kind shows, its
// title keys, the rows of its pickers and the rules of its dependent rows
// (disabled pickers, the profile note, the offset row, the note symbols).
// Plain values; any thread.
#include "import/picker_rows.h"

#include <string>
#include <string_view>
#include <vector>

struct TLVRefProfile;

enum class ExportSheetSection { codec, dolby, iab, iamf, multichannel, binaural, ambisonics, video };

// The section of a sheet kind ("TLVD" … "VIDEO"); any other kind shows the multichannel one.
ExportSheetSection exportSheetSection(std::string_view kind);
// "exp_" and the lower-cased kind ("exp_iab"); the subtitle adds "_sheet".
std::string exportSheetTitleKey(std::string_view kind);
std::string exportSheetSubtitleKey(std::string_view kind);

// A row whose text is a localisation key, or a text shown as written.
struct ExportSheetRow {
  std::string text;
  bool isKey = true;
  std::string tag;
};

// The rows of the pickers, in the order they are offered.
std::vector<ExportSheetRow> tlvdCodecRows();  // keys, in the interface's language
std::vector<TALVENPickerRow> iabFrameRateRows();  // "24 fps" … carrying "24" …
std::vector<TALVENPickerRow> iamfLayoutRows();
std::vector<TALVENPickerRow> loudnessTargetRows();
std::vector<TALVENPickerRow> multichannelLayoutRows();
std::vector<TALVENPickerRow> binauralLayoutRows();
std::vector<TALVENPickerRow> headProfileRows(const std::vector<TLVRefProfile>& profiles);
std::vector<TALVENPickerRow> ambisonicsOrderRows();  // "FOA" carrying "1" …
std::vector<ExportSheetRow> binauralModeRows();
std::vector<ExportSheetRow> videoPictureRows();  // carrying "false" and "true"
std::vector<ExportSheetRow> videoAudioRows();    // the binaural modes by key, "IAMF (MP4Box)" as written

// The binaural layout and head-profile pickers take input except in "stereo".
bool binauralPickersEnabled(std::string_view binMode);
// The head profile's values show only in "binaural".
bool binauralProfileNoteShown(std::string_view binMode);
// The video offset row shows only for a movie's picture.
bool videoOffsetRowShown(bool vidBlack);
// Whether the layout can also travel as IAMF: it has an ADM pack format.
bool layoutTravelsAsIAMF(std::string_view layout);
// The project's frame rate as the sheet shows it: "25 fps", "30 fps" (29.97 too).
std::string projectFrameRateText(double fps);
