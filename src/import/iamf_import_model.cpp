/*
 * Gathers a file and a layout key, then hands the base class a job describing how to decode and
 * split them. pickFile() supplies the source that canImport() waits for, and startImport() copies
 * both choices into the job, which no longer looks at the model's fields.
 */
#include "import/iamf_import_model.h"

#include "core/dialogs.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "formats/iamf/work_folder.h"
#include "import/bed_import.h"

#include <QFileInfo>

// The base is initialised before decode_, so it sees services whole before the decoder is moved
// out.
IAMFImportModel::IAMFImportModel(EditProject& edit, Services services, QObject* parent)
    : BedImportModel(edit, services,
                     {QStringLiteral("imp_iamf_job"), QStringLiteral("imp_iamf_decoding"),
                      QStringLiteral("imp_iamf_splitting"), QStringLiteral("imp_iamf_building"),
                      QStringLiteral("imp_iamf_ok"), QStringLiteral("imp_iamf_failed")},
                     parent),
      decode_(std::move(services.decode)) {}

void IAMFImportModel::setRenderTo(const QString& key) {
  if (renderTo_ == key) return;
  renderTo_ = key;
  Q_EMIT changed();
}

void IAMFImportModel::pickFile() {
  if (busy()) return;
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("imp_iamf_pick"));
  const std::optional<QString> file = talvenDialogs().chooseFileToOpen(panel);
  if (!file || file->isEmpty()) return;
  // Only what follows the last dot counts: mix.v2.IAMF passes, mix.iamf.wav does not.
  if (QFileInfo(*file).suffix().toLower() != QLatin1String("iamf")) {
    setStatus(talvenLocalized(QStringLiteral("imp_iamf_notiamf")));
    return;
  }
  setSource(*file);
  setStatus({});
}

void IAMFImportModel::startImport() {
  if (!canImport()) return;
  TALVENBedImportJob job;
  job.source = source().toStdString();
  job.layoutKey = renderTo_.toStdString();
  job.baseName = importBaseName(job.source);
  job.decoded = (talvenTempFolder() + QStringLiteral("d")).toStdString() + freshUUIDText().substr(0, 8) + ".wav";
  // Holds copies instead of this, since it runs on the job's queue. The progress callback stays
  // unnamed because decode takes none.
  job.decode = [decode = decode_, source = job.source, key = job.layoutKey](
                   const std::string& destination, const TALVENBedImportJob::Progress&) {
    // toUcs4() counts code points, so an umlaut adds one to the logged length, not two bytes.
    talvenLog(TALVENLogLevel::info,
              "IAMF: Ziel (" + std::to_string(QString::fromStdString(destination).toUcs4().size()) + " Zeichen) " +
                  destination);
    return decode(source, key, destination);
  };
  // Decoding ends at 0.4, exactly where splitting begins, so the two ranges neither overlap nor
  // leave a gap.
  job.decodeFrom = 0.1;
  job.decodeTo = 0.4;
  job.splitFrom = 0.4;
  job.splitTo = 0.9;
  startJob(std::move(job));
}
