#include "tools/checks/club_check_model.h"

#include "analysis/ab_player.h"
#include "core/localized_text.h"
#include "tools/checks/club_check_rules.h"
#include "app/tool_jobs.h"
#include "tools/common/tool_report_save.h"

#include <nlohmann/json.hpp>

#include <QFileInfo>

#include <memory>

namespace {

// What a preparation hands back: the slots, or nothing when it failed.
using ClubPreparedSlots = std::shared_ptr<const TLVClubListening>;

}  // namespace

ClubCheckModel::ClubCheckModel(TALVENABPlayer& player, QObject* parent, ClubCheckWork work)
    : QObject(parent),
      player_(player),
      work_(std::move(work)),
      runs_(new ToolJobs(this)),
      preparations_(new ToolJobs(this)) {}

void ClubCheckModel::acceptSource(const QUrl& url) {
  const QFileInfo file(url.toLocalFile());
  // A folder is no source, whatever its name.
  if (!url.isLocalFile() || file.isDir() || !isClubSourceExtension(file.suffix().toLower())) return;
  player_.stop();
  // The jobs of the file before have no say any more.
  runs_->renew();
  preparations_->renew();
  url_ = url;
  res_ = {};
  warning_.clear();
  runCheck();
}

void ClubCheckModel::setMaxSeconds(double seconds) {
  if (seconds == maxSeconds_) return;
  maxSeconds_ = seconds;
  Q_EMIT changed();
}

void ClubCheckModel::setMonoHz(double hz) {
  if (hz == monoHz_) return;
  monoHz_ = hz;
  Q_EMIT changed();
  prepareListening();
}

void ClubCheckModel::runCheck() {
  if (url_.isEmpty()) return;
  player_.stop();
  // A preparation under way belongs to the result this run replaces.
  preparations_->renew();
  busy_ = talvenLocalized(QStringLiteral("club_running"));
  prog_ = 0;
  running_ = true;
  Q_EMIT changed();
  runs_->run<TLVClubResult>(
      [run = work_.run, path = url_.toLocalFile().toStdString(), seconds = maxSeconds_](const ToolProgress& progress) {
        return run(path, seconds, progress);
      },
      [this](TLVClubResult result) { finishRun(std::move(result)); },
      [this](const QString& text, double fraction) {
        prog_ = fraction;
        busy_ = text;
        Q_EMIT changed();
      });
}

void ClubCheckModel::finishRun(TLVClubResult result) {
  res_ = std::move(result);
  busy_.clear();
  prog_ = 0;
  running_ = false;
  // Taken without a preparation of its own: the one below uses it.
  if (res_.recommendMonoHz > 0) monoHz_ = res_.recommendMonoHz;
  Q_EMIT changed();
  if (res_.err.empty()) prepareListening();
}

void ClubCheckModel::prepareListening() {
  if (url_.isEmpty() || running_ || !res_.err.empty() || res_.channels != 2) return;
  player_.stop();
  busy_ = talvenLocalized(QStringLiteral("club_preparing"));
  Q_EMIT changed();
  const auto endPreparing = [this] {
    busy_.clear();
    Q_EMIT changed();
  };
  preparations_->run<ClubPreparedSlots>(
      [prepare = work_.prepare, path = url_.toLocalFile().toStdString(), seconds = maxSeconds_,
       crossover = monoHz_](const ToolProgress&) -> ClubPreparedSlots {
        std::optional<TLVClubListening> listening = prepare(path, seconds, crossover);
        if (!listening) return nullptr;
        return std::make_shared<const TLVClubListening>(std::move(*listening));
      },
      [this, endPreparing](ClubPreparedSlots listening) {
        // A failed preparation leaves the player (stopped) with what it held.
        if (listening) player_.load(listening->slots, 2, listening->rate);
        endPreparing();
      },
      {},
      // Dropped by a new file, a new run or Clear: a run under way keeps its text.
      [this, endPreparing](ClubPreparedSlots) {
        if (!running_) endPreparing();
      });
}

void ClubCheckModel::saveReport() {
  if (url_.isEmpty() || !resultShown()) return;
  const ToolReportSave saved = saveToolReport(QStringLiteral("talven_clubcheck.json"), [this] {
    return clubCheckReport(res_, QFileInfo(url_.toLocalFile()).fileName().toStdString());
  });
  if (saved == ToolReportSave::cancelled) return;
  warning_ = saved == ToolReportSave::failed ? talvenLocalized(QStringLiteral("tool_report_failed")) : QString();
  Q_EMIT changed();
}

void ClubCheckModel::clearAll() {
  player_.stop();
  runs_->renew();
  preparations_->renew();
  url_.clear();
  res_ = {};
  busy_.clear();
  prog_ = 0;
  running_ = false;
  warning_.clear();
  Q_EMIT changed();
}
