#pragma once
// The streamable package export: the open project baked, written as a package
// into a working folder of its own, unpacked there, split at its silences, cut
// into slices, measured and packed into one ".tlvd" file. The export hub runs it
// as a job on a worker thread; whatever touches the project runs on the
// project's thread, which the job waits for (so that thread must not wait for
// the job).
#include "tlvd/slice_writer.h"

#include <QString>
#include <filesystem>
#include <functional>

class EditProject;

// Fraction 0 … 1 of the job, called on the job's thread: 0.85 × the slices done
// while slicing, then 0.85 + 0.15 × the loudness measurement's share.
using TLVExportProgress = std::function<void(double fraction)>;

// True when destination was written. Every failure is logged, leaves no
// working folder and keeps an existing destination as it was. The project's
// current file and dirty flag stay, and its own files (and every save or
// autosave while the job runs) keep the full form: only the job's working
// copy holds spatial.json in the delivery form.
bool exportDelivery(EditProject& project, const QString& destination, const TLVDeliveryConfig& config,
                    const TLVExportProgress& progress = {});

// The folder of an unpacked project package that holds spatial.json: the
// unpack folder itself, else the first entry (by name) that does, else the
// unpack folder. Names are sorted because the listing's order is the file
// system's.
std::filesystem::path deliveryProjectFolder(const std::filesystem::path& unpacked);
