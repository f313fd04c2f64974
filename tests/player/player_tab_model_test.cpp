/*
 * Drives the play tab's model through starts, warm-ups, queue scans and lifts, and compares what
 * it asked of its surroundings with exact lists. A test fills the process-wide queue, calls the
 * model and lets settle() drain the background work and its hops to the main thread; then it takes
 * the recorded calls, builds or reads, which empties that list for the next case. State that must
 * be seen before a job reports is checked ahead of settle(). A raised held_ keeps builds of paths
 * containing "held" running, which fixes the order of events where timing matters.
 */
#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "player/media_duration.h"
#include "player/audio_peek.h"
#include "player/player_import_cache.h"
#include "player/player_tab_fixture.h"
#include "support/zip_fixture.h"

#include <QDirIterator>
#include <fcntl.h>
#include <QSignalSpy>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace player_tab_model_test {

using Calls = std::vector<std::string>;

// The cases share one store and run in order: the first needs it empty, as SetUp leaves it, and
// each later one writes over the values of the one before.
TEST_F(PlayerTabTest, LayoutStartsFromTheUserDefaults) {
  struct Case {
    const char* name;
    std::function<void()> store;
    double sideW, infoW;
    bool showSide, showInfo;
    QSet<QString> flat;
  };
  const std::vector<Case> cases = {
      {"nothing stored", [] {}, 180, 260, true, true, {}},
      {"widths and switches stored",
       [] {
         setUserDefaultDouble("talven_player_sideW", 222);
         setUserDefaultDouble("talven_player_infoW", 310);
         setUserDefaultBool("talven_player_showSide", false);
         setUserDefaultBool("talven_player_showInfo", false);
         // The path listed twice appears once in the set of flat files.
         setUserDefaultTextList("talven_player_flat", {"/a.wav", "/b.wav", "/a.wav"});
       },
       222, 310, false, false, {"/a.wav", "/b.wav"}},
      {"widths of 0 or below, switches stored as text",
       [] {
         // Widths must be above 0, so 0 and -5 fall back to 180 and 260. A switch or list stored
         // as plain text is not read as one: "false" and "0" leave both panes shown, and a single
         // path as text gives an empty set.
         setUserDefaultDouble("talven_player_sideW", 0);
         setUserDefaultDouble("talven_player_infoW", -5);
         setUserDefaultText("talven_player_showSide", "false");
         setUserDefaultText("talven_player_showInfo", "0");
         setUserDefaultText("talven_player_flat", "/a.wav");
       },
       180, 260, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.store();
    // Built anew for each case, because the layout is taken from the defaults at construction.
    PlayerTabModel model(recordingServices());
    EXPECT_EQ(model.sideW(), c.sideW);
    EXPECT_EQ(model.infoW(), c.infoW);
    EXPECT_EQ(model.showSide(), c.showSide);
    EXPECT_EQ(model.showInfo(), c.showInfo);
    EXPECT_EQ(model.flatSet(), c.flat);
    EXPECT_EQ(model.activeIndex(), -1);
    EXPECT_EQ(model.engine(), "tlv");
    EXPECT_EQ(model.crossfadeSec(), 4);
    EXPECT_EQ(model.repeatMode(), "off");
    EXPECT_EQ(model.fadeGain(), 1.0f);
    EXPECT_EQ(model.ticker().interval(), 66);
    EXPECT_TRUE(model.ticker().isActive());
  }
}

// Before a peek only the extension decides, so a movie with six channels counts as plain video and
// an ADM file as plain audio. Some of these paths have no file behind them, and their kind must
// stay the same after the peek.
TEST_F(PlayerTabTest, KindsFollowExtensionPeekAndLift) {
  PlayerTabModel& model = makeModel();
  const QString loud = wav("X.WAV", 2);
  const QString adm = admWav("scene.wav", 8);
  const QString six = movie("six.mp4", 6);
  const QString two = movie("two.mov", 2);
  const QString bed = wav("bed.wav", 6);
  struct Case {
    QString path;
    const char* before;  // no peek cached yet
    const char* after;   // once peeked
  };
  const std::vector<Case> cases = {
      {loud, "av", "av"},
      {adm, "av", "adm"},  // an 8-channel ADM file is ADM before it is multichannel
      {six, "video", "mcvideo"},
      {two, "video", "video"},
      {bed, "av", "mc"},
      {fresh("song.ogg"), "?", "?"},
      {fresh("p.TLV"), "tlv", "tlv"},
      {fresh("s.tlvd"), "tlvd", "tlvd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(playerItemKindText(model.kindOf(c.path)), c.before);
    peekAudio(c.path.toStdString());
    EXPECT_EQ(playerItemKindText(model.kindOf(c.path)), c.after);
  }
}

TEST_F(PlayerTabTest, ALiftFoundByTheScanPlaysLiftedUnlessFlat) {
  PlayerTabModel& model = makeModel();
  const QString stereo = wav("lifted.wav", 2);
  // The finished entry alone does not change the kind; the scan has to find it and put the path
  // into the model's lifted set.
  makeEntry(playerCacheEntryFolder(stereo, "lift_"));
  talvenQueueAdd(stereo);
  model.scanQueue();
  settle();
  ASSERT_TRUE(model.lifted().contains(stereo));
  EXPECT_EQ(model.kindOf(stereo), PlayerItemKind::lift);
  // The second argument says whether the file should play lifted, not whether it should be flat:
  // false makes it plain, true brings the lift back and takes the path off the stored flat list
  // again.
  model.toggleFlat(stereo, false);
  EXPECT_EQ(model.kindOf(stereo), PlayerItemKind::av);
  model.toggleFlat(stereo, true);
  EXPECT_EQ(model.kindOf(stereo), PlayerItemKind::lift);
  EXPECT_EQ(userDefaultTextList("talven_player_flat"), QStringList{});
  // Removes the cached entry as well as the mark in the model, so a later scan would not find the
  // lift again.
  model.deleteLift(stereo);
  EXPECT_EQ(model.kindOf(stereo), PlayerItemKind::av);
  EXPECT_FALSE(isLiftInPlayerCache(stereo));
}

TEST_F(PlayerTabTest, EveryStartSilencesAllThenTakesItsKindsPath) {
  PlayerTabModel& model = makeModel();
  const QString plain = wav("plain.wav", 2);
  const QString film = movie("film.mp4", 2);
  const QString stream = streamable(QStringLiteral("s.tlvd"), 2, std::nullopt, false);
  const QString odd = fresh("song.ogg");
  for (const QString& path : {plain, film, stream, odd}) talvenQueueAdd(path);
  // These three come first, in this order, whatever the item is. For a file that cannot be played
  // they are the only calls, so the old sound stops even though nothing new begins.
  const Calls silence = {"stopMixer", "stopMediaPlayer", "closeVideoSync"};
  auto with = [&](Calls tail) {
    Calls all = silence;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  model.setActiveIndex(2);
  struct Case {
    int index;
    Calls calls;
  };
  const std::vector<Case> cases = {
      // The media player's path clears the balls of the 3D view.
      {1, with({"showSpaceBalls", "openWindow playerVideo"})},
      {0, with({"closeWindow playerVideo", "showSpaceBalls"})},
      {2, with({"resetMixerObjects", "startPackageStream " + fileName(stream), "showSpaceBalls"})},
      {3, silence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    model.playItem(c.index);
    // Read straight after the start, without settling, so these calls are made within playItem
    // itself.
    EXPECT_EQ(calls_->taken(calls_->calls), c.calls);
    // The start leaves the gain at 0 and no beat has run yet, since no events are processed here.
    EXPECT_EQ(model.fadeGain(), 0.0f);
    EXPECT_TRUE(model.deckKeys().empty());
    EXPECT_EQ(model.nextIdx(), -1);
  }
  EXPECT_EQ(model.hint(), talvenLocalized("player_only_tlv"));
  EXPECT_EQ(model.activeIndex(), 2);  // the unplayable item leaves the current one marked
}

TEST_F(PlayerTabTest, CachedItemsShowTheOverlayOnlyWhileTheirFolderIsMade) {
  PlayerTabModel& model = makeModel();
  const QString ready = fresh("ready.tlv");
  const QString fresher = fresh("new.tlv");
  const QString adm = admWav("adm.wav", 4);
  const QString six = movie("six.mov", 6);
  // Both files are peeked beforehand so that the start already knows them as ADM and as a
  // multichannel movie.
  peekAudio(adm.toStdString());
  peekAudio(six.toStdString());
  // This package already has its folder, so no overlay shows. Its builder is still asked, which is
  // why the first case expects an unpack too.
  makeEntry(playerCacheFolder(ready), 30);
  const QStringList items = {ready, fresher, adm, six};
  struct Case {
    int index;
    bool loading;   // while the folder is made
    const char* built;
  };
  // The studio model prepares nothing here: the folder is handed to it, and
  // the movie gets no window.
  const std::vector<Case> cases = {
      {0, false, "unpack"},
      {1, true, "unpack"},
      {2, true, "adm"},
      {3, true, "vid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Each item alone in the queue: a start that fails goes on to the next item.
    talvenQueueClear();
    talvenQueueAdd(items[c.index]);
    // Set to the other engine, so the check for "tlv" shows that the start switched it.
    model.setEngine("av");
    model.playItem(0);
    // Drops the silencing calls of the start; what is recorded from here on comes from the
    // finished build.
    calls_->taken(calls_->calls);
    EXPECT_EQ(model.engine(), "tlv");
    // No events have been processed since the start, so a finished build cannot have reported yet,
    // however quick it was.
    EXPECT_EQ(model.loading(), c.loading);
    settle();
    EXPECT_FALSE(model.loading());
    const Calls builds = calls_->taken(calls_->builds);
    ASSERT_FALSE(builds.empty());
    EXPECT_EQ(builds.front(), std::string(c.built) + " " + fileName(items[c.index]));
    const Calls opened = calls_->taken(calls_->calls);
    // The single call is the folder being handed over. The studio then reports itself unprepared,
    // so the start ends with the failure hint and opens no window.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("loadStudioFolder ", 0), 0u) << opened[0];
    EXPECT_EQ(model.hint(), talvenLocalized("player_open_failed"));
  }
}

TEST_F(PlayerTabTest, AMultichannelMovieOpensItsWindowOnlyOverAPreparedStudio) {
  PlayerTabModel& model = makeModel();
  const QString six = fresh("six.mp4");
  const QString folder = fresh("folder");
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared);
    // The model asks for this through a service when it needs it, so setting the field between the
    // calls is enough and one model serves both cases.
    studioPrepared_ = prepared;
    // Called directly with paths that do not exist, since the recorders only note the names.
    // Unprepared, it stops after the load; prepared, it goes on through the balls, the voices, the
    // mixer and the picture to the window.
    model.finishVideoItem(folder, six, 7);
    Calls expected = {"loadStudioFolder " + fileName(folder)};
    if (prepared)
      expected.insert(expected.end(), {"showSpaceBalls", "feedVoiceMixer", "playMixer", "openVideoSync " + fileName(six),
                                       "openWindow playerVideo"});
    EXPECT_EQ(calls_->taken(calls_->calls), expected);
  }
}

TEST_F(PlayerTabTest, ALateCompletionOfAnEarlierStartIsDropped) {
  PlayerTabModel& model = makeModel();
  const QString slow = fresh("held.tlv");
  const QString quick = fresh("quick.wav");
  testenv::writeFloatWav(quick.toStdString(), {std::vector<float>(480, 0.1f), std::vector<float>(480, 0.1f)});
  talvenQueueAdd(slow);
  talvenQueueAdd(quick);
  held_->store(true);
  model.playItem(0);
  EXPECT_TRUE(model.loading());
  // The build must be running before the second start. If it were still waiting, the test would
  // not show what happens to a completion that arrives late.
  EXPECT_TRUE(testenv::processEventsUntil([&] { return calls_->count(calls_->builds) == 1; }));
  model.playItem(1);
  EXPECT_FALSE(model.loading());  // the plain file needs no folder
  held_->store(false);
  settle();
  const Calls calls = calls_->taken(calls_->calls);
  // The first item's build finishes after the second item has started, and its folder must not be
  // loaded over the plain file now playing.
  for (const std::string& call : calls) EXPECT_EQ(call.find("loadStudioFolder"), std::string::npos) << call;
  EXPECT_TRUE(isInPlayerCache(slow));  // the folder stays for the next start
  EXPECT_FALSE(model.loading());
}

TEST_F(PlayerTabTest, APackageWhoseEntriesLeaveTheirFolderPlaysNothing) {
  // Uses the real jobs in place of the counting ones, so the package is really unpacked.
  PlayerTabModel& model = makeModel(playerItemJobs());
  const QString evil = fresh("evil.tlv");
  // The manifest is valid and comes first, so only the second entry, which points two folders up,
  // can make the package fail. The whole package is then refused and leaves no cache entry.
  makeZip(evil, {{"manifest.json", R"({"package": {"title": "x", "duration": 3}})"}, {"../../escaped.txt", "x"}});
  talvenQueueAdd(evil);
  model.playItem(0);
  settle();
  for (const std::string& call : calls_->taken(calls_->calls))
    EXPECT_EQ(call.find("loadStudioFolder"), std::string::npos) << call;
  EXPECT_EQ(model.hint(), talvenLocalized("player_open_failed"));
  EXPECT_FALSE(model.loading());
  EXPECT_FALSE(isInPlayerCache(evil));
  // Searches the whole scratch tree, hidden and system entries included, since the file could have
  // landed at a level other than the expected one.
  for (QDirIterator it(testenv::scratchRoot(), QDir::AllEntries | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
       it.hasNext();)
    EXPECT_NE(QFileInfo(it.next()).fileName(), "escaped.txt") << it.filePath().toStdString();
  // The cache lies under the user's private temporary base.
  struct stat info {};
  ASSERT_EQ(stat(QFileInfo(playerCacheRoot()).absolutePath().toLocal8Bit().constData(), &info), 0);
  // Only the permission bits are compared: the owner may read, write and enter the folder, and
  // nobody else may. The owner must be the user running the test.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
}

// The walk wraps round and ends with the given entry itself: from 3 in a queue of five it goes 4,
// 0, 1, 2, 3. No files exist behind these names, as the counting builders never open them.
TEST_F(PlayerTabTest, WarmUpWalksOnceRoundTheQueueFromTheNextEntry) {
  PlayerTabModel& model = makeModel();
  QStringList paths;
  for (int i = 0; i < 5; ++i) paths << fresh(QStringLiteral("w%1.tlv").arg(i));
  for (const QString& path : paths) talvenQueueAdd(path);
  // Changed only while no build runs, because the builders read this set from other threads. The
  // clear further down likewise comes after settling.
  failing_->insert(paths[1]);
  model.warmAhead(3);
  settle();
  EXPECT_EQ(calls_->taken(calls_->builds),
            (Calls{"unpack " + fileName(paths[4]), "unpack " + fileName(paths[0]), "unpack " + fileName(paths[1]),
                   "unpack " + fileName(paths[2]), "unpack " + fileName(paths[3])}));
  // Known paths queue nothing; the failed one is tried again.
  model.warmAhead(3);
  settle();
  // A failed build takes its path off the known ones, which is what lets a later walk try it
  // again; the four that succeeded are skipped.
  EXPECT_EQ(calls_->taken(calls_->builds), Calls{"unpack " + fileName(paths[1])});
  EXPECT_TRUE(model.prefetching().isEmpty());
  EXPECT_EQ(model.durMap().value(paths[0]), 12.5);  // the package's manifest, read after the unpack
  // With index -1 the walk starts at entry 0; everything is known by now.
  failing_->clear();
  model.warmAhead(-1);
  settle();
  EXPECT_EQ(calls_->taken(calls_->builds), Calls{"unpack " + fileName(paths[1])});
}

// The warm-ups still waiting follow the item that plays now: a start
// elsewhere puts its neighbours first; a reload of the queue drops them.
TEST_F(PlayerTabTest, WaitingWarmUpsFollowTheCurrentItemAndGoWithTheQueue) {
  PlayerTabModel& model = makeModel();
  QStringList paths = {fresh(QStringLiteral("held.tlv"))};
  for (int i = 1; i < 6; ++i) paths << fresh(QStringLiteral("p%1.tlv").arg(i));
  for (const QString& path : paths) talvenQueueAdd(path);
  held_->store(true);
  model.warmAhead(5);  // 0 (held), 1, 2, 3, 4, 5
  // Entry 0 has to be running before the second call. A build under way keeps its place, and only
  // those still waiting are put in a new order.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return calls_->count(calls_->builds) == 1; }, 10000));
  model.warmAhead(2);  // from 3 on: 3, 4, 5, 1, 2
  held_->store(false);
  settle();
  Calls order;
  for (int i : {0, 3, 4, 5, 1, 2}) order.push_back("unpack " + fileName(paths[i]));
  // Each path appears once, although both walks covered the whole queue: the second one moves the
  // waiting builds and does not add them again.
  EXPECT_EQ(calls_->taken(calls_->builds), order);

  talvenQueueClear();
  QStringList others;
  // Every name holds "held", so whichever build comes first blocks the others until the flag is
  // lowered.
  for (int i = 0; i < 4; ++i) others << fresh(QStringLiteral("held_%1.tlv").arg(i));
  for (const QString& path : others) talvenQueueAdd(path);
  held_->store(true);
  model.warmAhead(-1);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return calls_->count(calls_->builds) == 1; }, 10000));
  // Called while the first build is held. That one finishes, and the three still waiting are
  // dropped with the old queue.
  model.reloadQueue();  // no playlist: an empty queue
  held_->store(false);
  settle();
  EXPECT_EQ(calls_->taken(calls_->builds), Calls{"unpack " + fileName(others[0])});
}

// No file is peeked beforehand, so the warm-up has to find out the channels and the ADM mark by
// itself. Stereo files and stereo movies play as they are and need no folder, and a finished entry
// is not built again; an ADM file needs one even with two channels.
TEST_F(PlayerTabTest, WarmUpBuildsOnlyWhatAKindNeeds) {
  PlayerTabModel& model = makeModel();
  const QString cached = fresh("cached.tlv");
  makeEntry(playerCacheFolder(cached), 8);
  const QString stereo = wav("stereo.wav", 2);
  const QString sixMov = movie("six.mov", 6);
  const QString twoMov = movie("two.mov", 2);
  const QString sixWav = wav("six.wav", 6);
  const QString admDone = admWav("done.wav", 2);
  makeEntry(playerCacheEntryFolder(admDone, "adm_"));
  const QString admNew = admWav("new.wav", 2);
  struct Case {
    QString path;
    Calls builds;
  };
  const std::vector<Case> cases = {
      {cached, {}},
      {stereo, {}},
      {sixMov, {"vid " + fileName(sixMov)}},
      {twoMov, {}},
      {sixWav, {"mc " + fileName(sixWav)}},
      {admDone, {}},
      {admNew, {"adm " + fileName(admNew)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    talvenQueueClear();
    talvenQueueAdd(c.path);
    // In a queue of one, the entry after 0 wraps round to 0, so the walk reaches the file itself.
    model.warmAhead(0);
    settle();
    EXPECT_EQ(calls_->taken(calls_->builds), c.builds);
    // A path counts as known even when there was nothing to build, so later walks pass over it.
    EXPECT_TRUE(isWarmingPath(c.path));
    EXPECT_TRUE(model.prefetching().isEmpty());
  }
}

TEST_F(PlayerTabTest, TheScanPeeksFindsLiftsAndReadsEachLengthOnce) {
  PlayerTabModel& model = makeModel();
  QSignalSpy revs(&model, &PlayerTabModel::revChanged);
  model.scanQueue();
  settle();
  // An empty queue causes no reads and no change signal, so the view is not redrawn for nothing.
  EXPECT_EQ(revs.count(), 0);
  EXPECT_EQ(calls_->count(calls_->reads), 0u);

  const QString stereo = wav("stereo.wav", 2);
  talvenQueueAdd(stereo);
  model.scanQueue();
  settle();
  EXPECT_EQ(revs.count(), 0);  // a stereo peek and an unknown length change no row
  EXPECT_TRUE(cachedAudioPeek(stereo.toStdString()));
  // A length that comes back as 0 is unknown: the path leaves the pending set but gets no entry in
  // the map.
  EXPECT_TRUE(model.durPending().isEmpty());
  EXPECT_FALSE(model.durMap().contains(stereo));

  const QString six = wav("six.wav", 6);
  talvenQueueClear();
  talvenQueueAdd(six);
  model.scanQueue();
  settle();
  // The peek turns this file from plain audio into multichannel, which changes its row, so one
  // signal is due.
  EXPECT_EQ(revs.count(), 1);
  revs.clear();

  // Lengths: read once per path however often the queue is scanned; only a
  // finite length above 0 is kept.
  const QString package = fresh("unplayed.tlv");
  const QString stream = fresh("s.tlvd");
  const QString song = fresh("song.m4a");
  const QString silent = fresh("zero.mp3");
  const QString endless = fresh("endless.aac");
  // Filled while no scan runs, since the pool's jobs look lengths up from other threads. The
  // package is left out, because its length comes from its unpacked manifest.
  lengths_ = {{stream, 120}, {song, 200}, {silent, 0}, {endless, std::numeric_limits<double>::infinity()}};
  talvenQueueClear();
  for (const QString& path : {package, stream, song, silent, endless}) talvenQueueAdd(path);
  calls_->taken(calls_->reads);
  // The second scan finds the first one's reads still pending, or already answered, and must not
  // ask for them again.
  model.scanQueue();
  model.scanQueue();
  settle();
  Calls lengthReads = calls_->taken(calls_->reads);
  // The reads run in a pool and may finish in any order, so they are sorted before the comparison.
  std::sort(lengthReads.begin(), lengthReads.end());
  EXPECT_EQ(lengthReads, (Calls{"media length " + fileName(song), "media length " + fileName(silent),
                                "media length " + fileName(endless), "tlvd length " + fileName(stream)}));
  EXPECT_EQ(model.durMap(), (QHash<QString, double>{{stream, 120}, {song, 200}}));
  EXPECT_TRUE(model.durPending().isEmpty());
  // One signal for each length that is kept, the 120 and the 200. The zero and the infinite one
  // change no row.
  EXPECT_EQ(revs.count(), 2);

  // A package has a length once it is unpacked and the queue scanned again.
  makeEntry(playerCacheFolder(package), 183.25);
  // The first scan found no folder for this package. It must not have marked the length as
  // settled, or this second scan would skip it.
  model.scanQueue();
  settle();
  EXPECT_EQ(model.durMap().value(package), 183.25);
}

TEST_F(PlayerTabTest, LengthsOfStreamablePackagesAndMediaFiles) {
  const QString folder = fresh("stream");
  QDir().mkpath(folder + "/slices");
  // Writes the layout the length is read from, an index and a data file in the folder "slices",
  // replacing the index written before.
  auto index = [&](const std::string& json) {
    std::ofstream(folder.toStdString() + "/slices/index.json") << json;
    std::ofstream(folder.toStdString() + "/slices/data.tlvd") << "";
  };
  std::string list;
  // Thirty slices begin at 0, 4 and so on up to 116; the last one's 4 s bring the length to 120.
  for (int i = 0; i < 30; ++i) list += std::string(i ? "," : "") + R"({"i":)" + std::to_string(i) + R"(,"t":)" + std::to_string(i * 4) + "}";
  index(R"({"duration": 4, "list": [)" + list + "]}");
  EXPECT_EQ(deliveryDurationSeconds(folder), 120.0);
  // An index with neither a slice length nor slices gives 4 s, while a package that does not exist
  // gives 0.
  index(R"({"list": []})");
  EXPECT_EQ(deliveryDurationSeconds(folder), 4.0);
  EXPECT_EQ(deliveryDurationSeconds(fresh("missing.tlvd")), 0.0);

  const QString song = fresh("song.m4a");
  testenv::commandOutput("ffmpeg -v error -y -f lavfi -i sine=d=2.5:sample_rate=48000 -c:a aac '" + song.toStdString() +
                         "'");
  const double judged = testenv::numberIn(testenv::commandOutput(
      "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + song.toStdString() + "'"));
  // The external tool's reading is the yardstick, and the two may differ by a millisecond at most.
  EXPECT_NEAR(mediaDurationSeconds(song.toStdString()), judged, 1e-3);
  EXPECT_EQ(mediaDurationSeconds(other("broken.mp3").toStdString()), 0.0);

  // A playlist saved under a media name is a file, not a list of other files
  // to open: the file it names is a pipe, whose writing end opens only once a
  // reader holds it, and it never opens.
  const QString fragment = fresh("fragment.mp4");
  ASSERT_EQ(mkfifo(fragment.toStdString().c_str(), 0600), 0);
  const QString playlist = fresh("night.mp3");
  std::ofstream(playlist.toStdString())
      << R"(<?xml version="1.0"?><MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" )"
      << R"(mediaPresentationDuration="PT10S" profiles="urn:mpeg:dash:profile:isoff-on-demand:2011"><Period>)"
      << R"(<AdaptationSet mimeType="audio/mp4"><Representation id="a" bandwidth="64000" codecs="mp4a.40.2">)"
      << "<BaseURL>" << fileName(fragment) << "</BaseURL></Representation></AdaptationSet></Period></MPD>";
  // Shared between the probing thread and the loop below. The seconds start at -1, so a 0 at the
  // end is an answer and not the initial value.
  std::atomic<bool> probed{false};
  std::atomic<double> seconds{-1};
  // On a thread of its own, because opening a pipe for reading can block until a writer comes. The
  // main thread has to stay free to notice such a reader.
  std::thread probe([&] {
    seconds = mediaDurationSeconds(playlist.toStdString());
    probed = true;
  });
  bool followed = false;
  // A non-blocking open for writing fails as long as nobody holds the pipe for reading, so a
  // success proves that the playlist was followed. The seconds are stored before probed, so they
  // are final once the loop ends.
  while (!probed) {
    // A reader that followed the playlist gets an empty file at once.
    if (const int writer = open(fragment.toStdString().c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
      followed = true;
      close(writer);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  probe.join();
  EXPECT_FALSE(followed);
  // The playlist states a length of ten seconds, and even that is not taken over.
  EXPECT_EQ(seconds.load(), 0.0);
}

// A refused lift runs no builder but still reports its end, so the path leaves the prefetching set
// and the row does not stay marked as busy.
TEST_F(PlayerTabTest, LiftsRefuseScenesAndReportEitherWay) {
  PlayerTabModel& model = makeModel();
  const QString adm = admWav("adm.wav", 2);
  const QString stereo = wav("stereo.wav", 2);
  QSignalSpy revs(&model, &PlayerTabModel::revChanged);
  struct Case {
    QString path;
    bool lifted;
    Calls builds;
  };
  for (const Case& c : std::vector<Case>{{adm, false, {}}, {stereo, true, {"lift " + fileName(stereo)}}}) {
    SCOPED_TRACE(c.path.toStdString());
    revs.clear();
    model.startLift(c.path);
    // Marked within the call itself, before any background work has reported, so the row can show
    // it at once.
    EXPECT_TRUE(model.prefetching().contains(c.path));
    settle();
    EXPECT_FALSE(model.prefetching().contains(c.path));
    EXPECT_EQ(model.lifted().contains(c.path), c.lifted);
    EXPECT_EQ(calls_->taken(calls_->builds), c.builds);
    EXPECT_EQ(revs.count(), 2);  // started, finished
  }
}

TEST_F(PlayerTabTest, JobsOfAModelThatIsGoneChangeNothing) {
  makeModel();
  const QString six = wav("held_gone.wav", 6);
  talvenQueueAdd(six);
  held_->store(true);
  // The model is used through model_, since the test destroys it half way and a kept reference
  // would dangle.
  model_->warmAhead(-1);
  model_->scanQueue();
  // The build runs (held) when the model goes; what still waited goes with it.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return calls_->count(calls_->builds) > 0; }, 10000));
  // Destroyed while the build is still held. The builder shares ownership of what it uses and does
  // not touch the model, so it can run on after the flag is lowered.
  model_.reset();
  held_->store(false);
  settle();
  // The running build still finishes its entry, which stays in the cache for a later model.
  EXPECT_TRUE(isMCInPlayerCache(six));
}

}  // namespace player_tab_model_test
