#pragma once
// The JSON report of a reference-plus comparison ("talven_referenceplus.json"):
// the files, the own channel layout, both segment lists, the findings and, for
// a multichannel own mix, the fold check. Numbers carry a fixed count of
// decimals, halves rounded away from zero. Built here, written by
// writeToolReport. Any thread.
#include <nlohmann/json.hpp>
#include <vector>

#include "tools/reference/refplus_run.h"

nlohmann::json referencePlusReport(const TLVRefPlusResult& result);

// "start", "end", "state", "bass", "drums", "level", "label" of one segment.
nlohmann::json segmentJSON(const TLVRefSegment& segment);
nlohmann::json segmentsJSON(const std::vector<TLVRefSegment>& segments);
