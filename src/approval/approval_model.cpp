/*
 * Holds what the pane shows and turns user actions into changes of it. Setters and row edits
 * change the members first and emit signals afterwards, so listeners read a finished state.
 * startApprovalJob copies what the job needs, runs it in the background, and takes progress and
 * outcome back through applyProgress and applyJobResult. busy_ doubles as the running flag: a send
 * is refused until it is empty again. The resulting link then feeds copy, mail, open and share,
 * where share leaves its items to be collected with takeShareItems.
 */
#include "approval/approval_model.h"

#include "app/theme_manager.h"
#include "approval/approval_job.h"
#include "approval/approval_rules.h"
#include "core/audio_convert.h"
#include "core/clipboard.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/open_url.h"
#include "core/prefs.h"
#include "app/tool_jobs.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

using ApprovalOutcome = std::pair<TLVApprovalResult, std::vector<TLVApprovalTrack>>;

// Only the last extension goes: "Mix.v2.wav" gives "Mix.v2".
QString baseName(const QString& path) { return QFileInfo(path).completeBaseName(); }

}  // namespace

ApprovalModel::ApprovalModel(ApprovalServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      jobs_(new ToolJobs(this)),
      days_(kApprovalDefaultDays),
      themeMgr_(&ThemeManager::shared()) {
  // The default reads the settings at each call, so a change made there counts from the next send.
  if (!services_.service) services_.service = [] { return approvalServiceFromSettings(TALVENPrefs::shared()); };
  if (!services_.later)
    services_.later = [this](int ms, std::function<void()> fn) { QTimer::singleShot(ms, this, std::move(fn)); };
  connect(themeMgr_, &ThemeManager::themeChanged, this, &ApprovalModel::changed);
}

void ApprovalModel::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  Q_EMIT changed();
}

void ApprovalModel::setNote(const QString& note) {
  if (note == note_) return;
  note_ = note;
  Q_EMIT changed();
}

void ApprovalModel::setDays(int days) {
  const auto offered = [days](const ApprovalDayChoice& choice) { return choice.days == days; };
  if (days == days_ || std::none_of(approvalDayChoices.begin(), approvalDayChoices.end(), offered)) return;
  days_ = days;
  Q_EMIT changed();
}

void ApprovalModel::setWantCode(bool on) {
  if (on == wantCode_) return;
  wantCode_ = on;
  Q_EMIT changed();
}

void ApprovalModel::setMeta(const TLVApprovalMeta& meta) {
  meta_ = meta;
  Q_EMIT changed();
}

void ApprovalModel::setSel(std::optional<QUuid> id) {
  if (id == sel_) return;
  sel_ = id;
  Q_EMIT changed();
}

void ApprovalModel::setLabel(const QUuid& id, const QString& label) {
  for (TLVApprovalTrack& track : tracks_)
    if (track.id == id && track.label != label) {
      track.label = label;
      Q_EMIT changed();
    }
}

void ApprovalModel::addFiles(const QStringList& paths) {
  bool added = false;
  for (const QString& path : paths) {
    // With six rows and three new paths, the first two are added and the third is dropped without
    // an error.
    if (tracks_.size() >= static_cast<size_t>(kApprovalMaxTracks)) continue;
    // Paths are compared as plain strings against the rows added so far, so a path given twice in
    // one call also yields one row.
    if (std::any_of(tracks_.begin(), tracks_.end(), [&path](const TLVApprovalTrack& t) { return t.url == path; }))
      continue;
    TLVApprovalTrack track;
    track.url = path;
    track.label = baseName(path);
    // A file whose info cannot be read still gets a row, with its duration left at 0.
    if (const auto info = audioFileInfo(path.toStdString())) track.seconds = info->seconds;
    track.bytes = QFileInfo(path).size();  // 0 when the size cannot be read
    tracks_.push_back(std::move(track));
    added = true;
  }
  if (title_.isEmpty() && !tracks_.empty()) title_ = baseName(tracks_.front().url);
  result_ = TLVApprovalResult{};
  if (added) Q_EMIT rowsChanged();
  Q_EMIT changed();
}

void ApprovalModel::removeTrack(const QUuid& id) {
  const auto gone = std::remove_if(tracks_.begin(), tracks_.end(), [&id](const TLVApprovalTrack& t) { return t.id == id; });
  if (gone == tracks_.end()) return;
  tracks_.erase(gone, tracks_.end());
  publishRows();
}

void ApprovalModel::deleteSelected() {
  if (!sel_) return;
  // The id is copied because sel_ is reset before the rows are searched; by the time the signals
  // go out, row and selection are both gone.
  const QUuid id = *sel_;
  sel_.reset();
  tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(), [&id](const TLVApprovalTrack& t) { return t.id == id; }),
                tracks_.end());
  publishRows();
}

void ApprovalModel::clearMeta() {
  const bool allowDownload = meta_.allowDownload;
  meta_ = TLVApprovalMeta{};
  meta_.allowDownload = allowDownload;
  Q_EMIT changed();
}

void ApprovalModel::clearAll() {
  tracks_.clear();
  title_.clear();
  note_.clear();
  result_ = TLVApprovalResult{};
  busy_.clear();
  prog_ = 0;
  copied_ = false;
  publishRows();
}

void ApprovalModel::startApprovalJob() {
  if (tracks_.empty() || !busy_.isEmpty()) return;
  // The job works on copies, since it runs on another thread while the user may go on editing
  // these members.
  std::vector<TLVApprovalTrack> tracks = tracks_;
  const QString title = title_;
  const QString note = note_;
  const int days = days_;
  const bool wantCode = wantCode_;
  const TLVApprovalMeta meta = meta_;
  const TLVApprovalService service = services_.service();
  // Clears the shared cancel flag and tool slot; the job's own end balances it.
  beginJob();
  // Set before the job is handed over, so a second send while this one works stops at the check at
  // the top.
  busy_ = talvenLocalized(QStringLiteral("ap_starting"));
  prog_ = 0;
  result_ = TLVApprovalResult{};
  copied_ = false;
  Q_EMIT changed();
  jobs_->run<ApprovalOutcome>(
      [tracks = std::move(tracks), title, note, days, wantCode, meta, service](const ToolProgress& progress) {
        ApprovalOutcome outcome = runApprovalJob(tracks, title, note, days, wantCode, meta, progress, service);
        // Ended here, so that an outcome nobody takes any more (a newer send, a closed pane) still ends it.
        endJob();
        return outcome;
      },
      [this](ApprovalOutcome outcome) { applyJobResult(std::move(outcome.first), std::move(outcome.second)); },
      [this](const QString& text, double fraction) { applyProgress(text, fraction); });
}

void ApprovalModel::applyProgress(const QString& text, double fraction) {
  prog_ = fraction;
  // The text must not be empty while the job runs, as an empty busy_ lets another send start.
  busy_ = text;
  Q_EMIT changed();
}

void ApprovalModel::applyJobResult(TLVApprovalResult result, std::vector<TLVApprovalTrack> rows) {
  result_ = std::move(result);
  tracks_ = std::move(rows);
  // The job state is cleared before the rows are published, so listeners already find the model
  // idle.
  busy_.clear();
  prog_ = 0;
  publishRows();
}

void ApprovalModel::publishRows() {
  Q_EMIT rowsChanged();
  Q_EMIT changed();
}

// The leading :: picks the free function; without it the name would mean this member, which takes
// no arguments.
QString ApprovalModel::shareText() const { return ::shareText(title_, note_, result_); }

bool ApprovalModel::linkOpens() const { return approvalOpenableLink(result_.link).has_value(); }

void ApprovalModel::copyLink() { copyText(shareText()); }

void ApprovalModel::copyText(const QString& text) {
  if (result_.link.isEmpty()) return;
  copyTextHook(text);
  copied_ = true;
  Q_EMIT changed();
  // Each copy ends its own confirmation: a second copy does not lengthen the first's.
  services_.later(kApprovalCopiedMs, [self = QPointer<ApprovalModel>(this)] {
    // The model may be gone when the callback fires, since a later function supplied by the caller
    // need not be tied to its lifetime.
    if (self) self->clearCopied();
  });
}

void ApprovalModel::clearCopied() {
  // After two quick copies the second callback finds the flag already down and emits nothing.
  if (!copied_) return;
  copied_ = false;
  Q_EMIT changed();
}

void ApprovalModel::mailLink() { mailText(shareText()); }

void ApprovalModel::mailText(const QString& text) {
  // A link that is no web address stays out of mails as it stays out of the browser.
  if (!linkOpens()) return;
  if (const std::optional<QUrl> mail = approvalMailLink(approvalMailSubject(title_), text)) openURLHook(*mail);
}

void ApprovalModel::openLink() {
  if (const std::optional<QUrl> link = approvalOpenableLink(result_.link)) openURLHook(*link);
}

void ApprovalModel::shareLink() {
  if (!linkOpens()) return;
  shareItems_ = QStringList{shareText()};
  Q_EMIT changed();
}

QStringList ApprovalModel::takeShareItems() {
  QStringList items;
  // The list is emptied before changed goes out, so a listener that asks for the items again gets
  // none and the exchange cannot repeat itself.
  items.swap(shareItems_);
  if (!items.isEmpty()) Q_EMIT changed();
  return items;
}
