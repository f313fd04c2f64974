#pragma once
// The slicer's three logs of one list of jobs and their settings: a JSON
// report (for writeToolReport), a semicolon-separated CSV table and an A4 PDF
// document. Time labels are those of the snippet names. The builders only
// compute; the PDF writer draws straight into its file. Any thread.
#include "tools/delivery/slicer.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <string>
#include <vector>

nlohmann::json slicerLogJSON(const std::vector<TLVCutJob>& jobs, const TLVCutSetup& setup);
// No byte order mark; ";" between fields; a line feed after every line.
std::string slicerLogCSV(const std::vector<TLVCutJob>& jobs, const TLVCutSetup& setup);
// False (with a log line) when the document cannot be created at `path`.
bool writeSlicerPDF(const std::vector<TLVCutJob>& jobs, const TLVCutSetup& setup, const QString& path);
