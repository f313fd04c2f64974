/*
 * Holds the state of one upmix source and moves slow work to background jobs. Each job gets copies
 * or shared pointers of what it needs, so it never reads the model's members, and its callbacks
 * write the outcome back and emit changed. A render fills res_ and out_ together; listening and
 * writing then read that pair, so they do nothing until there is output. A render also opens a
 * shared job, which renderJobOpen_ tracks so that it is closed once however the render ends.
 */
#include "tools/upmix/upmix_model.h"

#include "analysis/ab_player.h"
#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/reveal.h"
#include "core/speaker_layout.h"
#include "lift/upmix_wav.h"
#include "app/tool_jobs.h"

#include <QFileInfo>

#include <memory>
#include <optional>

std::vector<std::string> upmixLayoutKeys() {
  std::vector<std::string> keys;
  // The keys keep the order of speakerLayoutKeys; a layout of six speakers is in, one of five is
  // not.
  for (const std::string_view key : speakerLayoutKeys)
    if (speakerLayout(key).size() >= 6) keys.emplace_back(key);
  return keys;
}

QString upmixFileName(const QUrl& source, const std::string& layout) {
  QString compact = QString::fromStdString(layout);
  compact.remove(QLatin1Char('.'));
  // Only the last suffix is dropped, so dots within a name survive: "my.mix.wav" with "5.1" gives
  // "my.mix_51.wav".
  return QFileInfo(source.fileName()).completeBaseName() + QLatin1Char('_') + compact + QStringLiteral(".wav");
}

// out_ starts as an empty vector, not a null pointer, because out() dereferences it without a
// test. An empty render or write function is replaced by the standard one, so jobs can call either
// unchecked.
UpmixModel::UpmixModel(TALVENABPlayer& player, UpmixServices services, QObject* parent)
    : QObject(parent),
      player_(player),
      services_(std::move(services)),
      jobs_(new ToolJobs(this)),
      out_(std::make_shared<const std::vector<float>>()) {
  if (!services_.render) services_.render = upmixStereo;
  if (!services_.write) services_.write = writeUpmixWAV;
}

UpmixModel::~UpmixModel() { endRenderJob(); }

// Clears busy_ and prog_ by hand, since the dropped job's callbacks will not. It emits nothing;
// the caller does so once its own changes are complete.
void UpmixModel::dropJobs() {
  // A job of the old source publishes nothing more; its text goes with it.
  jobs_->renew();
  endRenderJob();
  busy_.clear();
  prog_ = 0;
}

void UpmixModel::endRenderJob() {
  // The flag makes repeated calls harmless: after one beginJob() only the first call reaches
  // endJob(), whether it comes from the result, a new run, clear() or the destructor.
  if (!renderJobOpen_) return;
  renderJobOpen_ = false;
  endJob();
}

// Starts no render itself. There is no test for an equal URL, so choosing the same file again also
// resets the result.
void UpmixModel::setSource(const QUrl& url) {
  if (!busy_.isEmpty()) dropJobs();
  url_ = url;
  res_ = TLVUpmixResult::empty(layout_);
  out_ = std::make_shared<const std::vector<float>>();
  done_ = false;
  Q_EMIT changed();
}

void UpmixModel::setLayout(const std::string& layout) {
  // Choosing the current layout again must not cost a render, so it ends here.
  if (layout == layout_) return;
  layout_ = layout;
  Q_EMIT changed();
  rerunIfLoaded();
}

void UpmixModel::setModelID(const std::string& id) {
  if (id == modelID_) return;
  modelID_ = id;
  Q_EMIT changed();
  rerunIfLoaded();
}

// Bit depth matters only to write(), so a change keeps the output and needs no new render.
void UpmixModel::setBits(int bits) {
  if (bits == bits_) return;
  bits_ = bits;
  Q_EMIT changed();
}

void UpmixModel::rerunIfLoaded() {
  if (!url_.isEmpty()) run();
}

void UpmixModel::run() {
  if (url_.isEmpty()) return;
  player_.stop();
  const std::string path = url_.toLocalFile().toStdString();
  const std::string layout = layout_;
  const TLVUpmixModel model = TLVUpmixModel::byID(modelID_);
  // Closes the shared job of a render still under way before opening the next. If the layout
  // changes mid-render, one job ends and one begins, leaving a single one open.
  endRenderJob();
  beginJob();
  renderJobOpen_ = true;
  busy_ = talvenLocalized(QStringLiteral("up_p_read"));
  prog_ = 0;
  done_ = false;
  Q_EMIT changed();
  // Copied so that the background function captures no this.
  const auto render = services_.render;
  jobs_->run<TLVUpmixRun>(
      [render, path, layout, model](const ToolProgress& progress) { return render(path, layout, model, progress); },
      [this](TLVUpmixRun finished) {
        res_ = std::move(finished.result);
        out_ = std::make_shared<const std::vector<float>>(std::move(finished.samples));
        busy_.clear();
        prog_ = 0;
        // Asked before endRenderJob(), while the shared job is still open. When it returns true,
        // done_ stays false although result and samples have been stored.
        done_ = !cleanUpAbortedJob(false);
        endRenderJob();
        Q_EMIT changed();
      },
      [this](const QString& text, double fraction) {
        prog_ = fraction;
        // The engine's last report has no stage: the pane stays busy until the result arrives.
        if (!text.isEmpty()) busy_ = text;
        Q_EMIT changed();
      });
}

void UpmixModel::clear() {
  player_.stop();
  // Renewed even when busy_ is empty, unlike in setSource(), which drops jobs only while one is
  // shown as running.
  jobs_->renew();
  endRenderJob();
  url_.clear();
  out_ = std::make_shared<const std::vector<float>>();
  res_ = TLVUpmixResult::empty(layout_);
  done_ = false;
  busy_.clear();
  Q_EMIT changed();
}

void UpmixModel::prepareListening() {
  if (url_.isEmpty() || out_->empty()) return;
  busy_ = talvenLocalized(QStringLiteral("rf_preparing"));
  Q_EMIT changed();
  struct Listening {
    std::vector<TLVABSlot> slots;
    double rate = 0;
  };
  const std::string path = url_.toLocalFile().toStdString();
  // Sharing the pointer keeps these samples alive even if a new run replaces out_ meanwhile.
  const std::shared_ptr<const std::vector<float>> output = out_;
  const int channels = res_.channels;
  // Taken from the result, not from layout_, because it has to describe the samples in out_.
  const std::string layout = res_.layout;
  const double rate = res_.rate;
  // Texts are looked up here on the main thread, before the job starts.
  const QString origName = talvenLocalized(QStringLiteral("up_slot_orig"));
  const QString foldName = talvenLocalized(QStringLiteral("up_slot_fold"));
  jobs_->run<std::optional<Listening>>(
      [path, output, channels, layout, rate, origName, foldName](const ToolProgress&) -> std::optional<Listening> {
        std::optional<InterleavedPCM> source = readInterleavedPCM(path);
        if (!source) return std::nullopt;
        // The fold takes the layout's own labels, as the run's fold check did.
        const auto speakers = speakerLayout(layout);
        // Labels are used only if the key is known and its speaker count matches: 12 speakers fit
        // 12 channels, but with 10 channels the fold goes by the count alone.
        std::vector<float> fold = isSpeakerLayoutKey(layout) && static_cast<int>(speakers.size()) == channels
                                      ? foldDownToStereo(*output, speakers)
                                      : foldDownToStereo(*output, channels);
        return Listening{{{origName, std::move(source->samples), 0}, {foldName, std::move(fold), 0}}, rate};
      },
      [this](std::optional<Listening> listening) {
        // An unreadable source arrives as nullopt and leaves the player as it was; busy_ is
        // cleared either way.
        if (listening) player_.load(listening->slots, 2, listening->rate);
        busy_.clear();
        Q_EMIT changed();
      });
}

void UpmixModel::write(const QString& path) {
  if (url_.isEmpty() || out_->empty()) return;
  busy_ = talvenLocalized(QStringLiteral("up_writing"));
  Q_EMIT changed();
  const std::shared_ptr<const std::vector<float>> samples = out_;
  const int channels = res_.channels;
  const double rate = res_.rate;
  // Fixed at the start, so a later setBits() does not affect a file being written.
  const int bits = bits_;
  const auto writer = services_.write;
  jobs_->run<std::string>(
      [writer, samples, channels, path, bits, rate](const ToolProgress&) {
        return writer(*samples, channels, path.toStdString(), bits, rate);
      },
      [this, path](std::string error) {
        busy_.clear();
        // The writer returns an error text, and an empty one means success.
        if (error.empty())
          revealInFinder(path);
        else
          res_.err = std::move(error);
        Q_EMIT changed();
      });
}

nlohmann::json UpmixModel::report() const {
  // Only the file's name goes in, without its folder.
  return upmixReport(res_, TLVUpmixModel::byID(modelID_), url_.fileName().toStdString());
}
