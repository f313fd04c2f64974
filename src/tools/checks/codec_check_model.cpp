/*
 * Turns the pane's actions into background jobs and player commands. An accepted source goes on to
 * runCheck, whose results come back in finishRun; that selects the first one without an error, and
 * setSelected passes its id to prepareListening, which loads the player. The job functions work on
 * values copied when they start, while their callbacks write the members. The blind test sits on
 * top of the loaded player: blindMap_ holds the slot behind each letter, and a round can be drawn
 * only while the player has at least two slots.
 */
#include "tools/checks/codec_check_model.h"

#include "analysis/ab_player.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "app/tool_jobs.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace {

// What a preparation hands back: the slots, or nothing when it failed.
using PreparedSlots = std::shared_ptr<const TLVCodecListening>;

// Expects the extension already in lower case, without its dot. The length is passed along because
// a string_view need not end in a null character.
bool isSourceExtension(const QString& extension) {
  return std::ranges::any_of(codecSourceExtensions, [&](std::string_view known) {
    return extension == QLatin1String(known.data(), qsizetype(known.size()));
  });
}

}  // namespace

CodecCheckModel::CodecCheckModel(TALVENABPlayer& player, QObject* parent, CodecCheckWork work)
    : QObject(parent), player_(player), work_(std::move(work)), jobs_(new ToolJobs(this)) {
  if (!work_.coin) work_.coin = [] { return QRandomGenerator::system()->bounded(2) == 1; };
}

// An empty busy_ is asked for here only; runCheck itself starts over a running job, which
// acceptSource relies on.
bool CodecCheckModel::canRun() const { return !url_.isEmpty() && !chosen_.empty() && busy_.isEmpty(); }

void CodecCheckModel::acceptSource(const QUrl& url) {
  // The suffix is what follows the last dot, so "mix.v2.WAV" gives "wav".
  const QFileInfo file(url.toLocalFile());
  // A folder is no source, whatever its name.
  const QString extension = file.isDir() ? QString() : file.suffix().toLower();
  if (!url.isLocalFile() || !isSourceExtension(extension)) {
    talvenLog(TALVENLogLevel::info,
              "Codec Check: " + extension.toUpper().toStdString() + " wird nicht als Quelle akzeptiert");
    return;
  }
  player_.stop();
  // The jobs of the file before have no say any more.
  jobs_->renew();
  url_ = url;
  results_.clear();
  selected_.clear();
  busy_.clear();
  prog_ = 0;
  // Published before the run because runCheck returns silently when no preset is chosen; the new
  // source with its emptied results must show even then.
  Q_EMIT changed();
  runCheck();
}

void CodecCheckModel::togglePreset(const std::string& id) {
  // erase returns the number of ids removed, so 0 means the id was not chosen and is added.
  if (!chosen_.erase(id)) chosen_.insert(id);
  Q_EMIT changed();
}

void CodecCheckModel::setMaxSeconds(double seconds) {
  if (seconds == maxSeconds_) return;
  maxSeconds_ = seconds;
  Q_EMIT changed();
}

void CodecCheckModel::runCheck() {
  if (url_.isEmpty() || chosen_.empty()) return;
  player_.stop();
  std::vector<TLVCodecPreset> presets;
  // Walking the table instead of chosen_, which is sorted by id, gives the table's order and drops
  // ids the table does not know.
  for (const TLVCodecPreset& preset : codecPresets())
    if (chosen_.contains(preset.id)) presets.push_back(preset);
  busy_ = talvenLocalized(QStringLiteral("cc_running"));
  prog_ = 0;
  results_.clear();
  selected_.clear();
  Q_EMIT changed();
  // Everything the job needs is captured by value, so presets or seconds changed while it runs do
  // not reach it.
  jobs_->run<std::vector<TLVCodecResult>>(
      [run = work_.run, path = url_.toLocalFile().toStdString(), table = std::move(presets),
       seconds = maxSeconds_](const ToolProgress& progress) { return run(path, table, progress, seconds); },
      [this](std::vector<TLVCodecResult> results) { finishRun(std::move(results)); },
      [this](const QString& name, double fraction) {
        // The closing report has an empty name, which empties busy_ shortly before finishRun
        // delivers the results.
        prog_ = fraction;
        busy_ = name.isEmpty() ? QString() : talvenLocalizedFormat(QStringLiteral("cc_running_one"), {name});
        Q_EMIT changed();
      });
}

void CodecCheckModel::finishRun(std::vector<TLVCodecResult> results) {
  results_ = std::move(results);
  busy_.clear();
  prog_ = 0;
  // With results failed, failed, good, the third is selected; when all failed, nothing is. The
  // iterator points into results_, which must stay unchanged until setSelected is called below.
  // runCheck emptied selected_, so the same preset as last time still gets past setSelected's
  // equality test.
  const auto good = std::ranges::find_if(results_, [](const TLVCodecResult& r) { return r.err.empty(); });
  Q_EMIT changed();
  if (good != results_.end()) setSelected(good->presetID);
}

// The pointer leads into results_ and holds only until that vector is replaced; prepareListening
// therefore copies the result into its job.
const TLVCodecResult* CodecCheckModel::resultOf(const std::string& id) const {
  const auto found = std::ranges::find_if(results_, [&](const TLVCodecResult& r) { return r.presetID == id; });
  return found == results_.end() ? nullptr : &*found;
}

void CodecCheckModel::setSelected(const std::string& id) {
  if (id == selected_) return;
  selected_ = id;
  // The preparation of the row before has no say any more.
  jobs_->renew();
  Q_EMIT changed();
  prepareListening(id);
}

void CodecCheckModel::prepareListening(const std::string& id) {
  if (id.empty() || url_.isEmpty()) return;
  // Needs both the table's entry, with the codec settings, and a compared result; a failed row can
  // be selected but has nothing to listen to.
  const std::optional<TLVCodecPreset> preset = findCodecPreset(id);
  const TLVCodecResult* result = resultOf(id);
  if (!preset || !result || !result->err.empty()) return;
  player_.stop();
  busy_ = talvenLocalized(QStringLiteral("cc_preparing"));
  Q_EMIT changed();
  // The slots travel in a shared pointer to const, so handing them from the job to the callback
  // copies no samples.
  jobs_->run<PreparedSlots>(
      [prepare = work_.prepare, path = url_.toLocalFile().toStdString(), chosen = *preset, compared = *result,
       seconds = maxSeconds_](const ToolProgress&) -> PreparedSlots {
        std::optional<TLVCodecListening> listening = prepare(path, chosen, compared, seconds);
        if (!listening) return nullptr;
        return std::make_shared<const TLVCodecListening>(std::move(*listening));
      },
      [this](PreparedSlots listening) {
        // A failed preparation leaves the player (stopped) with what it held.
        if (listening) player_.load(listening->slots, listening->channels, listening->rate);
        busy_.clear();
        Q_EMIT changed();
        // A round asked for while the player was empty was not drawn, so it is drawn now that the
        // slots are loaded. Hits and tries stay as they were.
        if (listening && blind_) newBlindRound(true);
      },
      {},
      // Another row was chosen meanwhile, and nothing runs for it.
      [this](PreparedSlots) {
        busy_.clear();
        Q_EMIT changed();
      });
}

void CodecCheckModel::clearAll() {
  player_.stop();
  jobs_->renew();
  url_.clear();
  results_.clear();
  selected_.clear();
  busy_.clear();
  prog_ = 0;
  // Also publishes the fields cleared above, as it ends with `changed`. Blind mode itself stays on
  // or off.
  resetBlind();
}

// With blindMap_ {1, 0}, button 0 gives slot 1 and button 1 gives slot 0. Button 2 stays 2, as
// does every button outside blind mode.
int CodecCheckModel::slotOfButton(int button) const {
  return blind_ && button >= 0 && button < 2 ? blindMap_[size_t(button)] : button;
}

void CodecCheckModel::selectSlot(int button) { player_.select(slotOfButton(button)); }

void CodecCheckModel::setBlind(bool on) {
  if (on == blind_) return;
  blind_ = on;
  if (on)
    newBlindRound(true);
  else
    resetBlind();
  // Needed because newBlindRound returns without a signal when the player has fewer than two
  // slots.
  Q_EMIT changed();
}

void CodecCheckModel::newBlindRound(bool clearMessage) {
  if (player_.names().size() < 2) return;
  blindMap_ = work_.coin() ? std::array<int, 2>{1, 0} : std::array<int, 2>{0, 1};
  if (clearMessage) blindMsg_.clear();
  // The map already gives a player slot, so it goes straight to the player; selectSlot would map
  // it a second time.
  player_.select(blindMap_[0]);
  Q_EMIT changed();
}

void CodecCheckModel::resetBlind() {
  blindMap_ = {0, 1};
  blindMsg_.clear();
  blindHits_ = 0;
  blindTries_ = 0;
  Q_EMIT changed();
}

void CodecCheckModel::answerBlind(int index) {
  if (!blind_ || index < 0 || index >= int(blindMap_.size())) return;
  ++blindTries_;
  // Slot 0 is the source. With blindMap_ {1, 0}, answer 1 (B) finds slot 0 and is right. This must
  // be read before newBlindRound draws another map.
  const bool right = blindMap_[size_t(index)] == 0;
  if (right) ++blindHits_;
  blindMsg_ = talvenLocalized(right ? QStringLiteral("cc_blind_right") : QStringLiteral("cc_blind_wrong"));
  talvenLog(TALVENLogLevel::info, "Codec Check Blindtest: " + std::string(right ? "richtig" : "falsch") + " · " +
                                      std::to_string(blindHits_) + " von " + std::to_string(blindTries_));
  // False keeps the message just set, so the judgement stays readable while the next round is
  // already playing.
  newBlindRound(false);
  Q_EMIT changed();
}
