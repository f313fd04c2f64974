/*
 * Carries out the action bar's commands on the editor's model and reports each outcome through its
 * status. Saving and baking run to the end at once; the ADM export samples the path here and
 * leaves only the writing to a background job, whose result returns through a callback. Bake and
 * export both check the number of points against the path's duration before they sample.
 */
#include "motion/path_editor_actions.h"

#include "app/lang.h"
#include "app/tool_jobs.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "motion/live_path_bake.h"
#include "motion/path_editor_library_actions.h"
#include "motion/path_editor_model.h"
#include "project/edit_project.h"
#include "project/path_adm.h"
#include "project/path_library.h"

#include <QFileInfo>

namespace {

void refuseTooLong(PathEditorModel& model) { model.setStatus(localized(QStringLiteral("path_too_long")), true); }

}  // namespace

void saveToLibrary(PathEditorModel& model) {
  const TALVENPath& path = model.path();
  const QString name = QString::fromStdString(path.name);
  QString reason;
  if (!savePath(name, path.loop, path.nodes, &reason)) {
    // The library file stays as it was, and the path stays unsaved.
    model.setStatus(withReason(withName(localized(QStringLiteral("path_save_failed")), name), reason), true);
    return;
  }
  // Reached only after a successful write, so the open entry and the saved mark never name a path
  // that is not in the library.
  model.setOpenName(libraryNameOf(name));
  model.reloadLibrary();
  model.markSaved();
  model.setStatus(withName(localized(QStringLiteral("path_saved")), name));
}

void toggleLive(PathEditorModel& model) {
  if (model.liveOn()) {
    model.stopLivePreview();
    return;
  }
  if (!model.selectedTrack()) return;
  model.startLivePreview();
  model.setStatus(localized(QStringLiteral("path_live_hint")));
}

void bakeToLanes(PathEditorModel& model) {
  const EditTrack* track = model.selectedTrack();
  if (!track) return;
  if (!samplingFits(model.pathDuration(), kBakeRate_hz)) {
    refuseTooLong(model);
    return;
  }
  const TALVENPath& path = model.path();
  EditProject& edit = model.edit();
  const std::vector<TALVENPathSample> samples =
      TALVENPath::sample(path.loop, path.nodes, edit.stageBPM(), track->startOffset);
  edit.setLanePoints(std::string(track->id), samples);  // a copy: the edit may replace the track list
  model.stopLivePreview();
  // Each sample puts one point into each of the x, y and z lanes, so 41 samples are reported as
  // 123 points.
  model.setStatus(talvenFormat(localized(QStringLiteral("path_baked")), {qlonglong(samples.size()) * 3}));
}

void exportADM(PathEditorModel& model) {
  const TALVENPath& path = model.path();
  const double rate_hz = model.admHz();
  // Checked before the dialog, so nobody picks a file for an export that is then refused.
  if (!samplingFits(model.pathDuration(), rate_hz)) {
    refuseTooLong(model);
    return;
  }
  TALVENFilePanel panel;
  panel.title = localized(QStringLiteral("padm_export"));
  panel.proposedName = QString::fromStdString(path.name) + QStringLiteral(".wav");
  const std::optional<QString> file = talvenDialogs().chooseFileToSave(panel);
  // A closed dialog leaves the status as it was and starts no run.
  if (!file || file->isEmpty()) return;

  std::vector<TALVENNeutralKey> keys =
      TALVENPath::sampleAtRate(path.loop, path.nodes, model.edit().stageBPM(), rate_hz);
  if (keys.empty()) {
    talvenLog(TALVENLogLevel::error, "ADM-Export: Pfad liefert keine Punkte");
    model.setStatus(localized(QStringLiteral("padm_failed")), true);
    return;
  }
  // Taken only after the early returns, so a refused or abandoned export does not replace the run
  // before it.
  const uint64_t token = model.beginRun();
  const qlonglong points = qlonglong(keys.size());
  // The writer makes a silent bed as long as the path: minutes of audio, so
  // the window stays responsive while it runs.
  ToolJobs::runBeside<bool>(
      &model,
      [keys = std::move(keys), name = path.name, destination = file->toStdString()] {
        // Works on its own keys, name and file path, so the path can be edited while the file is
        // written.
        return exportPathADM(keys, name, destination);
      },
      [&model, fileName = QFileInfo(*file).fileName(), points, rate_hz, token](bool written) {
        // If another run has begun since, this result is dropped and cannot overwrite the newer
        // status.
        if (!model.isCurrentRun(token)) return;
        if (written)
          model.setStatus(talvenFormat(localized(QStringLiteral("padm_done")), {fileName, points, rate_hz}));
        else
          model.setStatus(localized(QStringLiteral("padm_failed")), true);
      });
}
