/*
 * Runs a separation as a background job and keeps the state to be shown for it. runSeparation
 * resets that state, announces it and gives jobs_ three functions: the work, the handling of its
 * result and the handling of its progress. The work uses copies of the inputs and doesn't touch
 * the model's members; the other two update them and emit changed.
 */
#include "lift/demucs_test_model.h"

#include "app/tool_jobs.h"
#include "core/audio_convert.h"
#include "core/localized_text.h"
#include "lift/separation_job.h"

#include <QLocale>

namespace {

QString describeSource(const QString& source) {
  const std::optional<AudioFileInfo> info = audioFileInfo(source.toStdString());
  if (!info) return {};
  // The C locale keeps the text the same in any language, for instance "48000 Hz · 2 ch · 12.3 s".
  const QLocale c = QLocale::c();
  return c.toString(info->sampleRate, 'f', 0) + QStringLiteral(" Hz · ") + QString::number(info->channels) +
         QStringLiteral(" ch · ") + c.toString(info->seconds, 'f', 1) + QStringLiteral(" s");
}

}  // namespace

DemucsTestModel::DemucsTestModel(QObject* parent) : QObject(parent), jobs_(new ToolJobs(this)) {}

void DemucsTestModel::runSeparation(const QString& source, const QString& outDir, bool use6s) {
  if (running_) return;
  srcURL_ = source;
  srcInfo_ = describeSource(source);
  outDir_ = outDir;
  use6s_ = use6s;
  running_ = true;
  progress_ = 0;
  status_.clear();
  stems_.clear();
  liftStems_.clear();
  showLift_ = false;
  elapsed_ = 0;
  Q_EMIT changed();

  jobs_->run<SeparationJobResult>(
      [source = source.toStdString(), outDir = outDir.toStdString(), use6s](const ToolProgress& progress) {
        return runSeparationJob(source, outDir, use6s, [&progress](float fraction, const std::string& message) {
          progress(QString::fromStdString(message), fraction);
        });
      },
      [this](SeparationJobResult result) { finishSeparation(std::move(result)); },
      [this](const QString& text, double fraction) {
        // A report that comes in after the result must not overwrite the final status and
        // progress.
        if (!running_) return;
        progress_ = static_cast<float>(fraction);
        status_ = text;
        Q_EMIT changed();
      });
}

void DemucsTestModel::finishSeparation(SeparationJobResult result) {
  running_ = false;
  elapsed_ = result.elapsed_s;
  // An empty key means success. On failure the progress stays where it was and the stem lists stay
  // empty from the reset at the start.
  if (result.errorKey.empty()) {
    progress_ = 1;
    status_ = talvenLocalized(QStringLiteral("sep_status_dsp"));
    for (const std::string& path : result.stems) stems_ << QString::fromStdString(path);
    liftStems_ = result.liftStems;
    showLift_ = !liftStems_.empty();
  } else {
    status_ = talvenLocalized(QString::fromStdString(result.errorKey));
  }
  Q_EMIT changed();
  // Sent last, with running_ already false, so a slot can start the next separation.
  Q_EMIT finished();
}
