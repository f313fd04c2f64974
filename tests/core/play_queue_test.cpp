#include "core/claim_playback.h"
#include "core/play_queue.h"
#include "core/slots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace play_queue_test {
namespace {

class PlayQueue : public testing::Test {
 protected:
  void SetUp() override {
    playQueue.clear();
    playQueueTitles.clear();
    playQueueIndex = -1;
    shuffleOn = false;
    onQueueChanged.fill([this](const QStringList& queue) { reports.push_back(queue); });
  }
  void TearDown() override { onQueueChanged.clear(); }

  // Queue "a" … "e" with entry `current` playing.
  void fill(int current) {
    for (const char* name : {"a", "b", "c", "d", "e"}) talvenQueueAdd(QStringLiteral("/m/%1.wav").arg(name));
    playQueueIndex = current;
    reports.clear();
  }
  QString order() const { return playQueueTitles.join(QString()); }

  std::vector<QStringList> reports;
};

}  // namespace

TEST_F(PlayQueue, Titles) {
  const std::pair<const char*, const char*> cases[] = {
      {"/x/b/c.tlv", "c"}, {"/x/b/c", "c"}, {"/x/c.tar.gz", "c.tar"}, {"/x/Song.final.wav", "Song.final"},
      {"/x/.hidden", ".hidden"}, {"/x/dir/", "dir"}, {"c.wav", "c"}, {"/x/trailing.", "trailing."},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(queueTitle(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

TEST_F(PlayQueue, AddingReportsEachEntry) {
  playQueueIndex = -1;
  talvenQueueAddAll({"/m/a.wav", "/m/b.flac", "/m/c.tlv"});
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.back(), (QStringList{"/m/a.wav", "/m/b.flac", "/m/c.tlv"}));
  EXPECT_EQ(playQueueTitles, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(playQueueIndex, -1);
  talvenQueueAddAll({});
  EXPECT_EQ(reports.size(), 3u);
  EXPECT_EQ(playQueueCount(), 3);
}

TEST_F(PlayQueue, RemovalKeepsTheIndexOnThePlayingEntry) {
  struct Case {
    int current, remove;
    const char* order;
    int index;
    bool reported;
  };
  const Case cases[] = {
      {2, 0, "bcde", 1, true},    // before the playing entry: the same file keeps playing
      {2, 2, "abde", -1, true},   // the playing entry itself: none (playback is not stopped)
      {2, 4, "abcd", 2, true},    // after it
      {-1, 1, "acde", -1, true},  // nothing playing
      {2, -1, "abcde", 2, false},
      {2, 5, "abcde", 2, false},  // the count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "playing " << c.current << ", remove " << c.remove);
    SetUp();
    fill(c.current);
    talvenQueueRemove(c.remove);
    EXPECT_EQ(order(), QString::fromLatin1(c.order));
    EXPECT_EQ(playQueue.size(), playQueueTitles.size());
    EXPECT_EQ(playQueueIndex, c.index);
    EXPECT_EQ(reports.size(), c.reported ? 1u : 0u);
  }
}

TEST_F(PlayQueue, MovesKeepTheIndexOnThePlayingEntry) {
  struct Case {
    int current, from, to;
    const char* order;
    int index;
  };
  const Case cases[] = {
      {2, 2, 4, "abdec", 4},   // the playing entry itself moves
      {2, 0, 3, "bcdae", 1},   // from before to after it
      {2, 4, 0, "eabcd", 3},   // from after to before it
      {2, 0, 2, "bcade", 1},   // onto its place from before
      {2, 4, 2, "abecd", 3},   // onto its place from after
      {2, 3, 4, "abced", 2},   // all after it
      {-1, 0, 4, "bcdea", -1},
      {2, 1, 1, "abcde", 2},   // no move
      {2, -1, 2, "abcde", 2},
      {2, 1, 5, "abcde", 2},
      {2, 5, 1, "abcde", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "playing " << c.current << ", move " << c.from << " to " << c.to);
    SetUp();
    fill(c.current);
    const QString playing = c.current >= 0 ? playQueue[c.current] : QString();
    talvenQueueMove(c.from, c.to);
    EXPECT_EQ(order(), QString::fromLatin1(c.order));
    EXPECT_EQ(playQueueIndex, c.index);
    if (c.index >= 0) {
      EXPECT_EQ(playQueue[c.index], playing);
    }
    const bool moved = std::string(c.order) != "abcde";
    EXPECT_EQ(reports.size(), moved ? 1u : 0u);
  }
}

TEST_F(PlayQueue, InsertClearAndShuffle) {
  fill(1);
  talvenQueueInsert("/m/x.wav", -4);
  talvenQueueInsert("/m/y.wav", 99);
  talvenQueueInsert("/m/z.wav", 2);
  EXPECT_EQ(order(), "xazbcdey");
  EXPECT_EQ(playQueueIndex, 1);  // inserting leaves the index alone
  EXPECT_EQ(reports.size(), 3u);

  playQueueIndex = 3;  // "b"
  setShuffleOn(true);
  EXPECT_TRUE(shuffleOn);
  EXPECT_EQ(reports.size(), 4u);
  ASSERT_EQ(playQueue.size(), 8);
  for (qsizetype i = 0; i < playQueue.size(); ++i) EXPECT_EQ(queueTitle(playQueue[i]), playQueueTitles[i]);
  EXPECT_EQ(playQueueTitles[playQueueIndex], "b");
  QStringList sorted = playQueueTitles;
  sorted.sort();
  EXPECT_EQ(sorted.join(QString()), "abcdexyz");

  talvenQueueClear();
  EXPECT_EQ(playQueueCount(), 0);
  EXPECT_EQ(playQueueIndex, -1);
  EXPECT_TRUE(reports.back().isEmpty());
  talvenQueueAdd("/m/only.wav");
  reports.clear();
  talvenQueueShuffle();  // fewer than two entries: unchanged, no report
  EXPECT_TRUE(reports.empty());
}

TEST(ClaimPlayback, StopsEveryOtherOwnerOnce) {
  // Owner keys of their own, so that the process-wide registry of other tests does not interfere.
  std::map<std::string, int> stops;
  const auto stopOf = [&](const std::string& owner) { return [&stops, owner] { ++stops[owner]; }; };
  claimPlayback("t.vm", stopOf("t.vm"));  // the first claim stops nobody of ours
  EXPECT_TRUE(stops.empty());
  claimPlayback("t.ab", stopOf("t.ab"));
  EXPECT_EQ(stops, (std::map<std::string, int>{{"t.vm", 1}}));
  claimPlayback("t.ab", stopOf("t.ab"));  // again: the others stop again, never the claimer
  EXPECT_EQ(stops, (std::map<std::string, int>{{"t.vm", 2}}));
  claimPlayback("t.rig", stopOf("t.rig"));
  EXPECT_EQ(stops, (std::map<std::string, int>{{"t.vm", 3}, {"t.ab", 1}}));
  claimPlayback("t.vm", stopOf("t.vm"));
  EXPECT_EQ(stops, (std::map<std::string, int>{{"t.vm", 3}, {"t.ab", 2}, {"t.rig", 1}}));
  for (const char* owner : {"t.vm", "t.ab", "t.rig"}) claimPlayback(owner, [] {});
}

TEST(ClaimPlayback, AStopActionMayClaimInTurn) {
  // Stopping the preview restarts it once, replacing its own registered action
  // while that action runs; the walk must not call into a destroyed action.
  int stemStops = 0, afterRestart = 0, laterStops = 0;
  claimPlayback("t2.stem", [&stemStops, &afterRestart, &laterStops] {
    if (stemStops++ == 0) claimPlayback("t2.stem", [&laterStops] { ++laterStops; });
    ++afterRestart;
  });
  claimPlayback("t2.vm", [] {});
  EXPECT_EQ(stemStops, 1);
  EXPECT_EQ(afterRestart, 1);
  claimPlayback("t2.av", [] {});
  EXPECT_EQ(laterStops, 1);
  for (const char* owner : {"t2.stem", "t2.av", "t2.vm"}) claimPlayback(owner, [] {});
}

}  // namespace play_queue_test
