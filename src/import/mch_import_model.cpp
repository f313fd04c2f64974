/*
 * Reads a picked WAV's channel count and length, offers the readings that count allows, and turns
 * the chosen one into a job for the base class to run. pickFile fills the state, setChoice and
 * setAmbiTo adjust it, and startImport copies it into the job. An Ambisonics reading puts a decode
 * stage before the split.
 */
#include "import/mch_import_model.h"

#include "core/audio_convert.h"
#include "core/dialogs.h"
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/wav_chunks.h"
#include "formats/iamf/work_folder.h"
#include "import/bed_import.h"
#include "import/mch_import_rules.h"

#include <algorithm>
#include <limits>

// The base is initialised first, so services is still whole when it is passed on; decode is moved
// out only afterwards.
MCHImportModel::MCHImportModel(EditProject& edit, Services services, QObject* parent)
    : BedImportModel(edit, services,
                     {QStringLiteral("imp_mch_job"), QStringLiteral("imp_mch_decoding"),
                      QStringLiteral("imp_mch_splitting"), QStringLiteral("imp_mch_building"),
                      QStringLiteral("imp_mch_ok"), QStringLiteral("imp_mch_failed")},
                     parent),
      decode_(std::move(services.decode)) {}

void MCHImportModel::setChoice(const QString& key) {
  // An unchanged key emits nothing, so a view that writes the key back on changed can't loop.
  if (choice_ == key) return;
  choice_ = key;
  Q_EMIT changed();
}

void MCHImportModel::setAmbiTo(const QString& key) {
  if (ambiTo_ == key) return;
  ambiTo_ = key;
  Q_EMIT changed();
}

std::vector<std::string> MCHImportModel::choices() const { return mchChoices(channels_); }

void MCHImportModel::pickFile() {
  if (busy()) return;
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("imp_mch_pick"));
  const std::optional<QString> file = talvenDialogs().chooseFileToOpen(panel);
  if (!file || file->isEmpty()) return;
  const std::optional<TALVENWavChunks> chunks = readWavChunks(file->toStdString());
  if (!chunks) {
    setStatus(talvenLocalized(QStringLiteral("imp_mch_unreadable")));
    return;
  }
  // A count no layout has reads as "nothing fits", however large the header says it is.
  channels_ = static_cast<int>(std::clamp<int64_t>(chunks->channelCount, 0, std::numeric_limits<int>::max()));
  seconds_ = mchSeconds(*chunks);
  const std::vector<std::string> readings = choices();
  // With no reading the choice is empty, which keeps canImport false.
  choice_ = readings.empty() ? QString() : QString::fromStdString(readings.front());
  // A speaker layout is preferred to Ambisonics of the same channel count,
  // unless the file marks its channels as Ambisonics.
  const std::optional<AudioFileInfo> info = audioFileInfo(file->toStdString());
  if (info && info->ambisonic) {
    // mchChoices puts the Ambisonics key last, so it has to be searched for; 6 channels fit no
    // order, and the first reading stays.
    const auto ambi = std::ranges::find_if(readings, [](const std::string& r) { return mchAmbisonicsOrder(r) > 0; });
    if (ambi != readings.end()) choice_ = QString::fromStdString(*ambi);
  }
  setSource(*file);
  setStatus(chunks->axml ? talvenLocalized(QStringLiteral("imp_mch_adm")) : QString());
}

void MCHImportModel::startImport() {
  if (!canImport()) return;
  TALVENBedImportJob job;
  job.source = source().toStdString();
  job.baseName = importBaseName(job.source);
  if (ambisonics()) {
    job.layoutKey = ambiTo_.toStdString();
    job.decoded = (talvenTempFolder() + QStringLiteral("talven_dec_")).toStdString() + freshUUIDText() + ".wav";
    // The lambda holds copies because it runs on the job's queue, while the model's fields may
    // change on the main thread.
    job.decode = [decode = decode_, source = job.source, order = mchAmbisonicsOrder(choice_.toStdString()),
                  key = job.layoutKey](const std::string& destination, const TALVENBedImportJob::Progress& progress) {
      return decode(source, order, key, destination, progress);
    };
    // Decoding fills the progress up to 0.4 and splitting goes on from there to 0.9.
    job.decodeTo = 0.4;
    job.splitFrom = 0.4;
  } else {
    job.layoutKey = choice_.toStdString();
  }
  job.splitTo = 0.9;
  startJob(std::move(job));
}
