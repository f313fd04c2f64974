#pragma once
// The ADM import: an ADM BWF file becomes one import row per bed channel and
// per object, each with a mono 48 kHz track file cut from the source. Runs on
// the calling thread (the import sheet's background queue).
#include "project/adm_class.h"

#include <functional>
#include <string>
#include <vector>

// Reads the scene, plans a row and a track file in tracksFolder for every bed
// channel (named by its speaker label, else "ch" + its source channel) and
// every object with channels, in element order, cuts the source into those
// files at kImportSampleRate_hz in one pass (progress is the splitter's) and
// hands the rows to completion, exactly once and on this thread. The empty
// list when the file holds no readable ADM scene ("AIW: ADM nicht lesbar"),
// or when the split failed or was cancelled (no files are left then).
void prepareADMImportRows(const std::string& source, const std::string& tracksFolder,
                          const std::function<void(double fraction)>& progress,
                          const std::function<void(std::vector<TLVADMClass> rows)>& completion);
