#pragma once
// The state of the play tab and the operations that start its items and learn
// about them in the background: which kind each queue item is, starting an
// item on its engine, warming the upcoming items, the queue scan (lifts, peeks,
// lengths) and the preparation jobs. The tab's views bind to it. Main thread;
// background jobs hold the model weakly and change it on the main thread only.
#include "app/studio_track.h"
#include "mixer/mixer_constants.h"
#include "player/deck.h"
#include "player/player_item_jobs.h"
#include "player/player_item_kind.h"
#include "player/player_work.h"
#include "tlvd/envelope.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PlayerAVEngine;
class PlayerLibrary;
class TALVENStreamEngine;
class TALVENVoiceMixer;

// What the tab reaches outside its folder; the program's wiring fills it.
// An empty function does nothing (and a missing studioPrepared counts as false).
struct PlayerTabServices {
  std::function<void()> stopMixer;        // the object mixer stops
  std::function<void()> stopMediaPlayer;  // the media player pauses and lets go of its item
  std::function<void(const QString& path)> openVideoSync;  // the video sync follows the movie
  std::function<void()> closeVideoSync;
  std::function<void(const QString& id)> openWindow;   // auxiliary windows by id
  std::function<void(const QString& id)> closeWindow;
  std::function<bool()> studioPrepared;  // the studio model holds a prepared package
  // The media player of plain files and movies; none: they stay silent.
  PlayerAVEngine* av = nullptr;
  // The media player's volume: the tab's volume (0 while muted) times the fade
  // gain; each item's loudness match is the media player's gain of that item.
  std::function<void(float volume)> setMediaVolume;
  // A package folder in the studio model and the shared engine (whether it
  // prepared: studioPrepared), the studio model's track rows, the engine's
  // tracks handed to the object mixer, and the mixer's transport.
  std::function<void(const QString& folder)> loadStudioFolder;
  std::function<std::vector<StudioTrack>()> studioTracks;
  std::function<void()> feedVoiceMixer;
  std::function<void()> playMixer;
  std::function<void()> pauseMixer;
  // The object mixer the decks play in and the disk streamer of their stems;
  // none: the tick and the mixer's transport actions do nothing.
  TALVENVoiceMixer* mixer = nullptr;
  TALVENStreamEngine* streams = nullptr;
  // Every object and voice of the object mixer freed.
  std::function<void()> resetMixerObjects;
  // The package streamer plays a streamable package from its start: whether
  // it runs (false: the package did not open, or the memory check refused);
  // the keys of its objects.
  std::function<bool(const QString& path)> startPackageStream;
  std::function<std::vector<std::string>()> packageStreamKeys;
  // The space monitor's balls become these keys, each numbered 0; a key with a
  // stored position (trackPositions) moves there; size and style re-applied.
  std::function<void(const std::vector<std::string>& keys)> showSpaceBalls;
  // The space monitor's balls become these, in order, each at its place;
  // size and style re-applied.
  std::function<void(const std::vector<TALVENDeckBall>& balls)> showDeckBalls;
  // While the space monitor shows, its balls "avL" and "avR" take these
  // linear levels at once.
  std::function<void(float left, float right)> showMediaPeaks;
  // The playlists the queue comes from and its additions go to; none: the
  // queue alone changes.
  PlayerLibrary* library = nullptr;
};

class PlayerTabModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 activeIndex READ activeIndex WRITE setActiveIndex NOTIFY activeIndexChanged)
  Q_PROPERTY(qint64 rev READ rev NOTIFY revChanged)
  Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
  Q_PROPERTY(double scrubProgress READ scrubProgress WRITE setScrubProgress NOTIFY scrubProgressChanged)
  Q_PROPERTY(bool isScrubbing READ isScrubbing WRITE setIsScrubbing NOTIFY isScrubbingChanged)
  Q_PROPERTY(QString repeatMode READ repeatMode WRITE setRepeatMode NOTIFY repeatModeChanged)
  Q_PROPERTY(bool shuffleOn READ shuffleOn WRITE setShuffleOn NOTIFY shuffleOnChanged)
  Q_PROPERTY(int crossfadeSec READ crossfadeSec WRITE setCrossfadeSec NOTIFY crossfadeSecChanged)
  Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY hintChanged)
  Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeUpdated)
  Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
  Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
  Q_PROPERTY(QString engine READ engine WRITE setEngine NOTIFY engineChanged)
  Q_PROPERTY(QStringList nowInfo READ nowInfo WRITE setNowInfo NOTIFY nowInfoChanged)
  Q_PROPERTY(double sideW READ sideW WRITE setSideW NOTIFY sideWChanged)
  Q_PROPERTY(double infoW READ infoW WRITE setInfoW NOTIFY infoWChanged)
  Q_PROPERTY(bool showSide READ showSide WRITE setShowSide NOTIFY showSideChanged)
  Q_PROPERTY(bool showInfo READ showInfo WRITE setShowInfo NOTIFY showInfoChanged)

 public:
  // Object mixer frames per second.
  static constexpr double SR = static_cast<double>(mixerSampleRate);
  // The tick's period, milliseconds.
  static constexpr int kTickMs = 66;

  // Layout values from the user defaults; the ticker runs from here on.
  explicit PlayerTabModel(PlayerTabServices services, PlayerItemJobs jobs = playerItemJobs(),
                          QObject* parent = nullptr);
  // What still waits for the background work is dropped.
  ~PlayerTabModel() override;

  // ---- Observed values.
  qint64 activeIndex() const { return activeIndex_; }  // -1: none
  qint64 rev() const { return rev_; }                  // only grows
  bool playing() const { return playing_; }
  double scrubProgress() const { return scrubProgress_; }  // 0 … 1
  bool isScrubbing() const { return isScrubbing_; }
  QString repeatMode() const { return repeatMode_; }  // "off", "one", "all"
  bool shuffleOn() const { return shuffleOn_; }
  int crossfadeSec() const { return crossfadeSec_; }  // 0 or less: no crossfade
  QString hint() const { return hint_; }              // empty: none
  double volume() const { return volume_; }            // 0 … 1
  bool muted() const { return muted_; }
  bool loading() const { return loading_; }
  QString engine() const { return engine_; }  // "av": the media player; "tlv": the object mixer
  QStringList nowInfo() const { return nowInfo_; }
  double sideW() const { return sideW_; }  // points
  double infoW() const { return infoW_; }  // points
  bool showSide() const { return showSide_; }
  bool showInfo() const { return showInfo_; }

  void setActiveIndex(qint64 index);
  void setPlaying(bool playing);
  void setScrubProgress(double progress);
  void setIsScrubbing(bool scrubbing);
  void setRepeatMode(const QString& mode);
  void setShuffleOn(bool on);
  void setCrossfadeSec(int seconds);
  void setHint(const QString& hint);
  // Every change of the volume goes on through volumeChanged.
  void setVolume(double volume);
  void setMuted(bool muted);
  void setLoading(bool loading);
  void setEngine(const QString& engine);
  void setNowInfo(const QStringList& lines);
  void setSideW(double width);
  void setInfoW(double width);
  void setShowSide(bool shown);
  void setShowInfo(bool shown);
  // Adds 1 to rev: the track list shows the change.
  void bumpRev();

  // ---- Per-item knowledge, keyed by item path; rev tells of changes.
  const QHash<QString, double>& durMap() const { return durMap_; }  // seconds, once known
  const QSet<QString>& durPending() const { return durPending_; }    // lengths being read
  const QSet<QString>& prefetching() const { return prefetching_; }  // being prepared
  const QSet<QString>& lifted() const { return lifted_; }            // a lift is in the cache
  const QSet<QString>& flatSet() const { return flatSet_; }          // played flat although lifted
  const QHash<QString, QString>& coverMap() const { return coverMap_; }
  // Why an item could not be played the last time it was started, as the key
  // of its text; none once a start of it plays.
  const QHash<QString, QString>& itemErrors() const { return itemErrors_; }
  const QHash<QString, QImage>& tlvdCovers() const { return tlvdCovers_; }
  const QSet<QString>& tlvdNoCover() const { return tlvdNoCover_; }

  // ---- The current item and the deck of the object mixer.
  const std::optional<TLVEnvelope>& nowEnvelope() const { return nowEnvelope_; }
  double deckStart() const { return deckStart_; }        // seconds on the mixer's timeline
  double deckDuration() const { return deckDuration_; }  // seconds
  const std::vector<std::string>& deckKeys() const { return deckKeys_; }
  const std::vector<TALVENDeckBall>& deckBalls() const { return deckBalls_; }
  const std::optional<TALVENDeck>& nextDeck() const { return nextDeck_; }
  int64_t nextIdx() const { return nextIdx_; }
  int64_t deckSerial() const { return deckSerial_; }
  bool overlapTried() const { return overlapTried_; }
  bool wasPlaying() const { return wasPlaying_; }
  float fadeGain() const { return fadeGain_; }
  float avLoudGain() const { return avLoudGain_; }
  double preMuteVol() const { return preMuteVol_; }
  std::optional<int64_t> hoverIdx() const { return hoverIdx_; }
  std::optional<int64_t> selectedIdx() const { return selectedIdx_; }
  std::optional<int64_t> dragIdx() const { return dragIdx_; }
  std::optional<int64_t> dropIdx() const { return dropIdx_; }
  QTimer& ticker() { return ticker_; }

  // ---- Items.
  // The kind of a queue item with this tab's lifts and flat choices.
  PlayerItemKind kindOf(const QString& path) const { return playerItemKind(path, lifted_, flatSet_); }
  // Plays queue entry index (0 ≤ index < queue length): silences the mixer,
  // the media player and the video sync, resets the item's state and hands
  // the item to the path of its kind. Every start takes a new start token, so
  // a preparation finishing for an earlier start is dropped.
  void playItem(int64_t index);
  // Queues the preparation of every queue entry after index (wrapping round to
  // it) that is not ready and not queued before, in that order: the waiting
  // ones are prepared one at a time, the entry after index first. index -1
  // starts at entry 0.
  void warmAhead(int64_t index);
  // Starts the background work that finds lifts, peeks at files and reads
  // lengths for the queue, each item once, the current one and those after it
  // first; results arrive later on the main thread.
  void scanQueue();
  // The completion of a multichannel movie: the folder plays and, when the
  // studio prepared it, the movie opens in the video sync and its window.
  void finishVideoItem(const std::optional<QString>& folder, const QString& path, int64_t index);
  // The completion of every cached kind: the folder plays on the shared engine
  // through the object mixer as the current deck, with the item's lines, its
  // balls, its loudness factor and a fade-in over half the crossfade. Without
  // a folder, or when the studio cannot prepare it, the hint says so.
  void openPlayerFolder(const std::optional<QString>& folder, const QString& path, int64_t index);
  // A streamable package on the package streamer, with its length, lines and
  // balls; its envelope follows from a later turn of the main thread, kept only
  // while the item is still current.
  void playStreamable(const QString& path, int64_t index);

  // ---- Fades of fadeGain, on a 1/30 s timer.
  // Fades fadeGain to target in ⌊seconds × 30⌋ beats (at least 1), then runs
  // completion; a running fade is replaced from where it stands and its
  // completion never runs.
  void startFade(std::function<void()> completion, float target, double seconds);
  // Pushes fadeGain where it acts: the media player's volume on "av", else
  // the object mixer's fade gain.
  void applyFadeGain();
  // One beat of the running fade; its timer calls it.
  void fadeStep();
  // The running fade's timer; null at rest.
  const QTimer* fadeTimer() const { return fadeTimer_.get(); }
  // Plays a plain audio file or a movie (kinds "av" and "video") on the media
  // player, silent at first and faded in over half the crossfade length.
  void playPlain(const QString& path, int64_t index);
  // The media player told the channel count of the item: the info lines and
  // the balls of the 3D view follow.
  void applyChannelInfo(int channels, const QString& path);
  // The end of an item on either engine: repeat "one" starts it again,
  // otherwise advanceAfterEnd.
  void endOfItem();
  // The item at index could not be played: its row shows why, and the queue
  // goes on with the next item as after an end (repeat "one" aside), unless
  // a whole turn of the queue has failed in a row.
  void itemFailed(int64_t index, const QString& path);
  // The media player's next item has crossed in and is the current one now.
  void mediaCrossed();

  // ---- Items in play order.
  // Starts queue entry index: nothing outside the queue. Clears the hint; while
  // playing with a crossfade, fades the item out over half the crossfade first.
  void startItem(int64_t index);
  // The entry after the current one (after the last only with repeat "all",
  // the first); nothing with an empty queue.
  void advanceAfterEnd();
  // The queue entry at activeIndex; none when no entry is current.
  std::optional<QString> currentItemURL() const;

  // ---- The tick, every kTickMs: playing and progress from the engine of the
  // current item, the overlap of the next package and the end of an item.
  void tick();
  // Prepares the next item as a deck that starts 0.2 s after the playhead and
  // crosses with the current one over the crossfade; silently nothing when
  // the item or the moment does not allow it (see the tick).
  void armNextDeck();
  // Loads the opened next deck into the mixer (main thread), fading the
  // current deck's keys out over the crossfade; both decks' balls show.
  void installNextDeck(const TALVENDeckOpening& opened, int64_t index, const QString& path, double crossfade_s,
                       float gain);
  // The current deck has ended: its objects fall silent at once and are freed
  // a second later; the deck becomes the current one.
  void commitNextDeck(const TALVENDeck& deck);
  // The space monitor shows these balls; their ids become playerSceneObjects.
  void showDeckBalls(const std::vector<TALVENDeckBall>& balls);
  // The mixer back to the start of the current deck.
  void rewindDeck();

  // ---- Transport.
  void goToStart();
  // Restarts the current item after more than 3 s of it, else the one before.
  void previous();
  void togglePlay();
  void stop();
  void next();
  // off → all → one → off, process-wide and here.
  void cycleRepeat();
  // Reorders the queue when switched on; the current item stays current.
  void toggleShuffle();
  void setCrossfade(int seconds);
  void toggleMute();
  // A new volume: above 0.01 it unmutes; it reaches the output and the fade gain.
  void volumeChanged(double value);
  // The space monitor opens in its player presentation.
  void openSpaceMonitor();
  // Seconds of the current item played, as the now-playing bar shows them.
  double playedSeconds() const;
  // The length of the current item: the media player's on "av", else the deck's.
  double itemDuration() const;
  // The scrub slider's drag began (true) or ended (false). Meanwhile the tick
  // leaves scrubProgress to the slider; at the end the item seeks once to it.
  void scrubEditingChanged(bool editing);

  // ---- Lifts, covers.
  // Lifts a stereo file to 3D on the lift queue (the user confirmed); nothing
  // while the item is being prepared already.
  void startLift(const QString& path);
  // Plays a lifted file flat (isFlat false) or lifted again (isFlat true).
  void toggleFlat(const QString& path, bool isFlat);
  // Removes the file's lift from the cache; its flat choice stays.
  void deleteLift(const QString& path);
  // Reads the package's cover off the main thread and hands it to done on the
  // main thread (nothing once the model is gone).
  void loadCoverTask(const QString& path, std::function<void(std::optional<QImage>)> done);
  // The image file the user chose as the item's cover; kept while the model lives.
  void assignCoverFile(const QString& path, const QString& imageFile);
  // The item's cover: the assigned file while it reads as an image, else the
  // package cover loaded for it, else none.
  std::optional<QImage> coverImage(const QString& path) const;
  // Loads a streamable package's cover (a name ending in ".tlvd" in any case)
  // in the background, once: an image goes into tlvdCovers, none into
  // tlvdNoCover; rev tells of it.
  void loadPackageCover(const QString& path);

  // ---- The track list. Rows are queue positions; rowMarksChanged tells of
  // the hover, selection, drag and drop marks.
  void setHoverIdx(std::optional<int64_t> index);
  void setSelectedIdx(std::optional<int64_t> index);
  void setDragIdx(std::optional<int64_t> index);
  void setDropIdx(std::optional<int64_t> index);
  // The pointer entered (inside) or left a row; a leave clears the hover
  // only while it still names that row.
  void hoverChanged(bool inside, int64_t index);
  void selectItem(int64_t index);
  // The row's cover was clicked: the current row pauses while it plays,
  // any other row (or a paused current one) starts.
  void coverTapped(bool current, int64_t index);
  // Takes the entry out of the active playlist and the queue; the current and
  // the selected rows follow their items (none when removed). What plays
  // goes on playing.
  void removeItem(int64_t index);
  // The row starts being dragged; the drag carries its index as text.
  QString beginDrag(int64_t index);
  // Moves entry from to the place before entry to (counted before the move):
  // in the active playlist, from which the queue is reloaded, or in the queue
  // itself when no playlist is active. The current item stays current.
  void moveItem(int64_t from, int64_t to);
  // Refills the queue from the active playlist (its items that resolve), with
  // no current row; what plays goes on playing.
  void reloadQueue();
  // Files chosen in the import panel join the queue and the active playlist.
  void importFiles();
  // Dropped URLs: the local files of accepted kinds join the queue and the
  // active playlist together, on the main thread, later; true when any of
  // them was a local file.
  bool handleFileDrop(const QList<QUrl>& urls);
  // The files join the queue and the active playlist in one step; their
  // state is looked for and the upcoming items warmed.
  void addDroppedFiles(const QStringList& paths);
  // Asks for the playlist's new name (the current one offered); a blank answer
  // or a cancel changes nothing.
  void renamePlaylist(const QString& id, const QString& name);
  // The active playlist's name for the list's header; none without one.
  std::optional<QString> activePlaylistTitle() const;
  PlayerLibrary* library() const { return services_.library; }
  // Show or hide a side pane, remembered for the next run.
  void toggleSidebar();
  void toggleInfoPanel();

  // ---- Playlists and the tab's showing.
  // The playlist becomes the active one: the object mixer stops (the media
  // player plays on), the library lets go of its folders and mirrors the
  // store again, and the queue is refilled from it.
  void selectPlaylist(const QString& id);
  // Asks for a name; a blank answer or a cancel changes nothing. The new empty
  // playlist becomes active only when the store could save it; the queue is
  // refilled either way.
  void newPlaylist();
  // Deletes the playlist (never "library") and refills the queue from whatever
  // playlist is active afterwards.
  void deletePlaylist(const QString& id);
  // Files the program was asked to play: they join the queue and the active
  // playlist and show in the rows; no scan (their lengths come with the next one).
  void addOpenedFiles(const QStringList& paths);
  // The tab came into view: repeat, shuffle, volume and the current row are
  // taken from the process-wide play state, the queue is scanned, and an
  // empty queue is refilled from the active playlist.
  void tabShown();

 Q_SIGNALS:
  void activeIndexChanged();
  void revChanged();
  void playingChanged();
  void scrubProgressChanged();
  void isScrubbingChanged();
  void repeatModeChanged();
  void shuffleOnChanged();
  void crossfadeSecChanged();
  void hintChanged();
  void volumeUpdated();
  void mutedChanged();
  void loadingChanged();
  void engineChanged();
  void nowInfoChanged();
  void sideWChanged();
  void infoWChanged();
  void showSideChanged();
  void showInfoChanged();
  void nowEnvelopeChanged();
  void rowMarksChanged();

 private:
  using Complete = std::function<void(const std::optional<QString>& folder, const QString& path, int64_t index)>;
  void startCachedItem(const QString& path, int64_t index, const std::function<bool(const QString&)>& isReady,
                       PlayerItemJobs::Build build, Complete complete);
  void resetItemState();
  // An item started and plays: a later failure counts from here.
  void itemPlays(const QString& path);
  // The media player's own gain of an item: its loudness match.
  float mediaItemGain(const QString& path) const;
  // Queues the next item to cross into the current plain file over the
  // crossfade, when both are plain audio files and the moment has come.
  void armMediaCrossing(double duration_s);
  // The media player's callbacks for the item started at index.
  void followMediaPlayer(int64_t index);
  // Measures the item's loudness a little later when normalisation wants one.
  void measureLaterIfNeeded(const QString& path);
  void tickMedia();
  void tickMixer();
  // The loudness match of an item of this loudness: 1 without normalisation
  // or without a measurement.
  static float loudnessFactor(std::optional<double> lufs);
  // Frees the objects of these keys and the disk streams behind them.
  void releaseKeys(const std::vector<std::string>& keys);
  void loadEnvelope(const QString& path, int64_t index);

  // The jobs. Those off the main thread hold the model weakly and are handed
  // the jobs they call; every change of the model reaches it on the main
  // thread, through the job runner (the pool's jobs) or onMain (the warm and
  // lift queues').
  using Tab = QPointer<PlayerTabModel>;
  using Jobs = std::shared_ptr<const PlayerItemJobs>;
  static void warmItem(const Tab& tab, const Jobs& jobs, const QString& path, const QString& extension);  // warm queue
  void warmFinished(const QString& path, std::optional<double> duration);
  static void liftItem(const Tab& tab, const Jobs& jobs, const QString& path);  // lift queue
  void liftFinished(const QString& path, bool success);
  // What an item waits for in the scan, and how many items are looked at at once.
  static constexpr uint32_t kScanLift = 1, kScanPeek = 2, kScanPackageLength = 4, kScanDeliveryLength = 8,
                            kScanMediaLength = 16;
  static constexpr int kScanWorkers = 3;
  // A change of the model a scan worker sends, and how it sends one.
  using Change = std::function<void(PlayerTabModel&)>;
  using ScanReport = std::function<void(const Change&)>;
  // Runs the scan's waiting work until none is left.
  static void scanItems(const ScanReport& report, const Jobs& jobs, PlayerWorkList& work);  // pool
  // Runs the waiting warm-ups until none is left.
  static void warmItems(const Tab& tab, const Jobs& jobs, PlayerWorkList& work);  // warm queue
  // Drops what waits for the scan, so that a later scan asks again.
  void cancelScan();
  static void restoreLift(const ScanReport& report, const QString& path);                            // pool
  static void checkChannels(const ScanReport& report, const QString& path);                          // pool
  static void probeDeliveryDuration(const ScanReport& report, const Jobs& jobs, const QString& path);  // pool
  static void probeMediaDuration(const ScanReport& report, const Jobs& jobs, const QString& path);     // pool
  // What opening the next item's folder as a deck needs, for installNextDeck
  // unless another start owns the tab by then.
  struct NextDeckRequest {
    uint64_t token = 0;
    QString folder, path;
    std::string prefix;
    int64_t index = -1;
    double crossfade_s = 0;
    float gain = 1.0f;
  };
  void storeProbedDuration(const QString& path, double seconds);
  // Runs fn on the main thread, later, while the model lives.
  static void onMain(const Tab& tab, std::function<void(PlayerTabModel&)> fn);

  PlayerTabServices services_;
  Jobs jobs_;
  // The items waiting for the queue scan's look and for their warm-up, in the
  // order they are needed; the workers share them.
  std::shared_ptr<PlayerWorkList> scanWork_;
  std::shared_ptr<PlayerWorkList> warmWork_;
  uint64_t startToken_ = 0;  // the start the next completion must belong to

  qint64 activeIndex_ = -1;
  qint64 rev_ = 0;
  bool playing_ = false;
  bool wasPlaying_ = false;
  double scrubProgress_ = 0;
  bool isScrubbing_ = false;
  QString repeatMode_ = QStringLiteral("off");
  bool shuffleOn_ = false;
  int crossfadeSec_ = 4;
  QHash<QString, QString> coverMap_;
  QHash<QString, QString> itemErrors_;
  int64_t failedInARow_ = 0;  // starts that failed since an item last played
  float crossLoudGain_ = 1.0f;  // the loudness match of the item crossing in
  QHash<QString, QImage> tlvdCovers_;
  QSet<QString> tlvdNoCover_;
  std::optional<TLVEnvelope> nowEnvelope_;
  QString hint_;
  std::optional<int64_t> hoverIdx_;
  double volume_ = 1.0;
  bool muted_ = false;
  double preMuteVol_ = 1.0;
  bool loading_ = false;
  QHash<QString, double> durMap_;
  QSet<QString> durPending_;
  QSet<QString> prefetching_;
  QString engine_ = QStringLiteral("tlv");
  float fadeGain_ = 1.0f;
  std::optional<int64_t> dragIdx_;
  float avLoudGain_ = 1.0f;
  std::optional<int64_t> dropIdx_;
  QSet<QString> lifted_;
  QSet<QString> flatSet_;
  QStringList nowInfo_;
  double deckStart_ = 0;
  double deckDuration_ = 0;
  std::vector<std::string> deckKeys_;
  std::vector<TALVENDeckBall> deckBalls_;
  std::optional<TALVENDeck> nextDeck_;
  int64_t nextIdx_ = -1;
  int64_t deckSerial_ = 0;
  bool overlapTried_ = false;
  bool overlapDeck_ = false;  // the current deck came in by an overlap: this tab loaded it
  std::vector<std::string> pendingRelease_;  // keys of ended decks, silent, not freed yet
  double sideW_ = 180;
  double infoW_ = 260;
  bool showSide_ = true;
  bool showInfo_ = true;
  std::optional<int64_t> selectedIdx_;
  QTimer ticker_;
  // The running fade; none at rest.
  struct Fade {
    float start = 0, target = 0;
    int steps = 1, counter = 0;
    std::function<void()> completion;
  };
  Fade fade_;
  std::unique_ptr<QTimer> fadeTimer_;
};
