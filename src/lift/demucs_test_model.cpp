#include "lift/demucs_test_model.h"

#include "core/audio_convert.h"
#include "core/localized_text.h"
#include "lift/separation_job.h"
#include "platform/dispatch.h"

#include <QLocale>
#include <QPointer>

namespace {

QString describeSource(const QString& source) {
  const std::optional<AudioFileInfo> info = audioFileInfo(source.toStdString());
  if (!info) return {};
  const QLocale c = QLocale::c();
  return c.toString(info->sampleRate, 'f', 0) + QStringLiteral(" Hz · ") + QString::number(info->channels) +
         QStringLiteral(" ch · ") + c.toString(info->seconds, 'f', 1) + QStringLiteral(" s");
}

}  // namespace

void DemucsTestModel::runSeparation(const QString& source, const QString& outDir, bool use6s) {
  if (running_) return;
  const int run = ++run_;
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

  QPointer<DemucsTestModel> self(this);
  const auto report = [self, run](float fraction, const std::string& message) {
    dispatchMain([self, run, fraction, text = QString::fromStdString(message)] {
      if (!self || self->run_ != run || !self->running_) return;
      self->progress_ = fraction;
      self->status_ = text;
      Q_EMIT self->changed();
    });
  };
  dispatchGlobal([self, run, report, source = source.toStdString(), outDir = outDir.toStdString(), use6s] {
    SeparationJobResult result = runSeparationJob(source, outDir, use6s, report);
    dispatchMain([self, run, result = std::move(result)] {
      if (!self || self->run_ != run) return;
      self->running_ = false;
      self->elapsed_ = result.elapsed_s;
      if (result.errorKey.empty()) {
        self->progress_ = 1;
        self->status_ = talvenLocalized(QStringLiteral("sep_status_dsp"));
        for (const std::string& path : result.stems) self->stems_ << QString::fromStdString(path);
        self->liftStems_ = result.liftStems;
        self->showLift_ = !self->liftStems_.empty();
      } else {
        self->status_ = talvenLocalized(QString::fromStdString(result.errorKey));
      }
      Q_EMIT self->changed();
      Q_EMIT self->finished();
    });
  });
}
