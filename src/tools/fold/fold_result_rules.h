#pragma once
// What the fold pane shows of a run: the verdict card's two columns, its
// verdict line, and the result table's six rows, with the colour role of each
// value and note. The verdict word (icon, card outline) judges against what
// the run aimed at; the verdict line, the loudness-to colour and the true-peak
// row judge against the current setup, so they follow a changed target or
// ceiling at once. Colour roles are theme roles ("textDim", "textPrimary") or
// verdict words ("ok", "warn"), which the pane turns into the verdict colour.
// Texts that are keys are looked up by the pane. Plain functions; any thread.
#include <array>
#include <string>

#include "tools/fold/fold_result.h"
#include "tools/fold/fold_setup.h"

// One column of the verdict card: label key, value and its role, and the key
// of its third line (empty: none) with the number that line takes (empty: a
// plain text).
struct FoldVerdictColumn {
  std::string labelKey;
  std::string value;
  std::string role;
  std::string noteKey;
  std::string noteNumber;
};

// Loudness from/to for a stereo source, bass raw/done for every other count.
std::array<FoldVerdictColumn, 2> foldVerdictColumns(const TLVFoldResult& res, const TLVFoldSetup& setup);

// The verdict line's key ("fo_v_peak", "fo_v_short" or "fo_v_ok") and the
// loudness it takes ("%.1f"; empty for the peak line).
struct FoldVerdictLine {
  std::string key;
  std::string number;
};
FoldVerdictLine foldVerdictLine(const TLVFoldResult& res, const TLVFoldSetup& setup);

// One row of the result table: the label (a key unless literal), the before
// and after texts, the after cell's role, and the note's key (empty: none),
// number (empty: a plain text) and role.
struct FoldResultRow {
  std::string label;
  bool labelIsKey = true;
  std::string before;
  std::string after;
  std::string afterRole = "textPrimary";
  std::string noteKey;
  std::string noteNumber;
  std::string noteRole = "textDim";
};
std::array<FoldResultRow, 6> foldResultRows(const TLVFoldResult& res, const TLVFoldSetup& setup);
