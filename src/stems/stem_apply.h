#pragma once
// Stem rows become tracks of the editing project, through its public
// operations only: each row not excluded and with a file is imported, then
// its track takes the row's type ("stage" or "spatial_object"), the objects'
// numbers, the spread of the row's width (0 unmeasured; objects only), the
// descriptor as its name and the row's motion as its switched-on pattern. Role
// and zone stay with the row. A row measured at a known rate other than
// 48 kHz is skipped before the import, as is a row the project refuses.
// AIFF, FLAC and CAF stems are imported from a WAV copy at their own rate in a
// private temporary folder. Nothing is rolled back. Main thread only.
#include "project/stem_class.h"

#include <vector>

class EditProject;

struct StemApplyCount {
  int applied = 0;
  int skipped = 0;
};

StemApplyCount applyStemRows(EditProject& edit, const std::vector<TLVStemClass>& rows);
