// Packages dropped on a deck panel: real drag and drop events on a panel that
// carries the drop target, the question before a playing deck is replaced, the
// crate's names and reuse (the hash judged by sha256sum, copies by cmp), the
// setlist entry, the alert sound for engine errors, and the hover frame.
#include "core/dialogs.h"
#include "dj/crate_copy.h"
#include "dj/deck_drop_target.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_prefs.h"
#include "dj/setlists.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/music_library.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace deck_drop_test {

namespace {

using djtest::Track;

// The folder the tests expect copies in. It holds because the setup code sets djCrate to "library"
// and clears the bookmark, and the path is put together anew on every call.
QString crate() { return musicLibraryRoot() + "/tracks"; }

// The output keeps its final line break, which is why the tests compare with "same\n" and trim a
// hash before using it in a file name.
std::string shell(const QString& line) { return testenv::commandOutput(line.toStdString()); }
// Single quotes keep spaces in a path from splitting the shell argument. The path itself must hold
// no single quote.
QString quoted(const QString& path) { return "'" + path + "'"; }

// Creates the parent folders and replaces an earlier file of that name. The bytes are on disk on
// return because the QFile closes as it leaves scope. A failed ASSERT here leaves just this
// helper; the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// Gives the file the modification time of another (as `touch -r` does).
void sameTimeAs(const QString& path, const QString& reference) {
  ASSERT_EQ(testenv::run(("touch -r " + quoted(reference) + " " + quoted(path)).toStdString()), 0);
}

// Hidden and System entries are included so that a leftover dot file or a pipe would show up as
// well. Sorting by name lets the tests compare whole lists.
QStringList crateFiles() {
  return QDir(crate()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Each test gets a panel with a header that takes drops, on a real engine. The order of the
// members matters: panel comes last of the objects, so it is destroyed first, with the header it
// owns, while the engine and the setlists still exist.
class DeckDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from an empty library. The tests compare complete crate listings and plain names such
    // as First.tlv, and a file left by an earlier test would break both.
    QDir(musicLibraryRoot()).removeRecursively();
    djCrate = "library";
    djCrateBookmark.clear();
    djLoadGuard = true;
    mixer.setDefaultSpeakers();
    setlists.scan();
    // The dialogs work from the fixture's script: tests queue answers in it and read the alerts
    // back from it after this line.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    // Counts the alert sound instead of playing it. The lambda captures the fixture, so TearDown
    // has to clear it.
    djDropBeep.fill([this] { ++beeps; });
    auto* layout = new QVBoxLayout(&panel);
    header = new QWidget(&panel);
    header->setFixedHeight(120);
    layout->addWidget(header);
    layout->addStretch();
    panel.resize(360, 300);
    // Every finished drop adds its result key to done. An empty key stands for "no error", which
    // includes a load the user declined.
    target = new DJDropTarget(
        header, DJSlot::a, QColor("#16C6D9"), [this](const std::string& key) { done.push_back(key); },
        {engine, setlists});
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }
  void TearDown() override {
    // Both decks are emptied before the streams stop. The dialogs and the beep are then released
    // because they refer to members of this fixture, and the guard goes back on because one test
    // switches it off.
    engine.eject(DJSlot::a);
    engine.eject(DJSlot::b);
    streams.stop();
    setTalvenDialogs(nullptr);
    djDropBeep.clear();
    djLoadGuard = true;
  }

  static std::unique_ptr<QMimeData> mime(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
  }
  static QList<QUrl> files(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    return urls;
  }

  // Drags the URLs over the header and drops them there; whether the drop was
  // accepted. With `waitForDone` it waits for the target's result.
  bool drop(const QList<QUrl>& urls, bool waitForDone = true) {
    // The drag events hold a bare pointer to this data, so it has to outlive both of them.
    const std::unique_ptr<QMimeData> data = mime(urls);
    const QPoint at = header->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the enter event is fully handled before the drop follows, as
    // in a real drag.
    QApplication::sendEvent(header, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &dropped);
    // Counted after the drop event has been handled, so the wait ends for a result that arrives
    // later through the event loop.
    const size_t before = done.size();
    if (waitForDone) {
      EXPECT_TRUE(testenv::processEventsUntil([&] { return done.size() > before; }));
    }
    return dropped.isAccepted();
  }

  // Loads straight through the engine, past the drop target: no question, no crate copy, no
  // setlist entry. The optional tells "no result yet" from the empty key of a good load. The
  // callback writes to a local variable, so the wait has to come before the return.
  void play(const QString& package) {
    std::optional<std::string> result;
    engine.load(package, DJSlot::a, [&result](const std::string& key) { result = key; });
    ASSERT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_EQ(*result, "");
    engine.setPlaying(DJSlot::a, true);
  }

  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  // Holds pointers to the mixer and the streams, which is why both are declared above it.
  TALVENDJEngine engine{{&mixer, &streams, [] {}, {}}};
  TALVENSetlists setlists;
  ScriptedDialogs::Script script;
  int beeps = 0;
  std::vector<std::string> done;
  QWidget panel;
  QWidget* header = nullptr;
  DJDropTarget* target = nullptr;
};

TEST_F(DeckDrop, TheFirstPackageIsCopiedIntoTheCrateJoinsTheSetlistAndLoads) {
  const QString first = djtest::makePackage("First.tlv", {{"k", "kick"}});
  const QString second = djtest::makePackage("Second.tlv", {{"k", "kick"}});
  const QString wav = QString::fromStdString(testenv::scratchFolder("dj_drop")) + "/loop.wav";
  writeBytes(wav, "RIFF");
  // Three files in one drop: the wav is passed over, First.tlv is taken and Second.tlv is ignored.
  // That gives one result and one file in the crate, not three.
  EXPECT_TRUE(drop(files({wav, first, second})));
  EXPECT_EQ(done, std::vector<std::string>{""});
  ASSERT_TRUE(engine.isLoaded(DJSlot::a));
  EXPECT_EQ(engine.decks.at(DJSlot::a).url, crate() + "/First.tlv");
  EXPECT_EQ(crateFiles(), QStringList{"First.tlv"});
  // cmp prints nothing and succeeds for equal files, so "same" appears just when every byte
  // matches.
  EXPECT_EQ(shell("cmp " + quoted(first) + " " + quoted(crate() + "/First.tlv") + " && echo same"), "same\n");
  ASSERT_TRUE(setlists.active());
  ASSERT_EQ(setlists.active()->items.size(), 1);
  // Comparing the end alone leaves open how the entry writes the folder in front of the name.
  EXPECT_TRUE(setlists.active()->items[0].ref.endsWith("First.tlv")) << setlists.active()->items[0].ref.toStdString();
  EXPECT_EQ(beeps, 0);

  // Without an active setlist the copy loads and joins none.
  setlists.setActiveID("none");
  EXPECT_TRUE(drop(files({second})));
  EXPECT_EQ(engine.decks.at(DJSlot::a).url, crate() + "/Second.tlv");
  // Still the one entry from the first drop.
  EXPECT_EQ(setlists.setlists().front().items.size(), 1);
}

TEST_F(DeckDrop, WhatCannotLoadIsReportedAndOnlyEngineErrorsSound) {
  const QString folder = QString::fromStdString(testenv::scratchFolder("dj_drop"));
  writeBytes(folder + "/loop.wav", "RIFF");
  writeBytes(folder + "/Broken.tlv", "not a zip");
  // A pipe passes the check of the extension but is no regular file to copy. EEXIST is accepted
  // because the scratch folder may still hold the pipe from an earlier run.
  ASSERT_EQ(::mkfifo((folder + "/Pipe.tlv").toUtf8().constData(), 0600) == 0 || errno == EEXIST, true);
  struct Case {
    QString file;
    std::string key;
    int beeps;
  };
  // The cases fail at three successive stages: the extension, the copy into the crate, and the
  // unpacking in the engine. The last one alone reaches the engine and sounds the alert. Its copy
  // had already succeeded, so Broken.tlv is what remains in the crate afterwards.
  for (const Case& c : std::vector<Case>{{folder + "/loop.wav", djErrNotTLV, 0},
                                         {folder + "/Pipe.tlv", djErrCopy, 0},
                                         {folder + "/Broken.tlv", djErrUnpack, 1}}) {
    SCOPED_TRACE(c.file.toStdString());
    done.clear();
    beeps = 0;
    LogCapture log;
    // The drop event is accepted even for a file that cannot load; the failure arrives through the
    // result key.
    EXPECT_TRUE(drop(files({c.file})));
    EXPECT_EQ(done, std::vector<std::string>{c.key});
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(log.startingWith("crate copy failed: ").size(), c.key == djErrCopy ? 1u : 0u);
  }
  // Nothing half-written stays in the crate.
  EXPECT_EQ(crateFiles(), QStringList{"Broken.tlv"});
  // A drop without a file is refused; the target does not light up.
  done.clear();
  // The name ends in .tlv but the URL is not a local file. No result is due, so drop() must not
  // wait for one.
  EXPECT_FALSE(drop({QUrl("https://example.org/Set.tlv")}, false));
  EXPECT_FALSE(target->over());
  // The condition is never true, so this just runs the event loop for a short while, giving an
  // unwanted result the chance to arrive.
  testenv::processEventsUntil([] { return false; }, 50);
  EXPECT_TRUE(done.empty());
}

TEST_F(DeckDrop, APackageInTheCrateOrBelowItLoadsInPlace) {
  QDir().mkpath(crate() + "/gigs");
  for (const QString& name : {QString("Here.tlv"), QString("gigs/Deep.tlv")}) {
    SCOPED_TRACE(name.toStdString());
    const QString made = djtest::makePackage("InCrate.tlv", {{"k", "kick"}});
    const QString inCrate = crate() + "/" + name;
    ASSERT_TRUE(QFile::copy(made, inCrate));
    // Folders are listed too. For gigs/Deep.tlv an unwanted copy would appear at the top of the
    // crate and change this list.
    const QStringList before = QDir(crate()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(drop(files({inCrate})));
    // done is not cleared between the two passes, so the newest result is the one to check.
    EXPECT_EQ(done.back(), "");
    EXPECT_EQ(engine.decks.at(DJSlot::a).url, inCrate);
    EXPECT_EQ(QDir(crate()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  }
}

TEST_F(DeckDrop, ThePlayingDeckIsReplacedOnlyWhenTheUserAgreesOrTheGuardIsOff) {
  play(djtest::makePackage("Playing.tlv", {{"k", "kick"}}));
  const QString next = djtest::makePackage("Next.tlv", {{"k", "kick"}});
  struct Case {
    bool guard;
    std::optional<int> answer;  // the button pressed; none: no question
    std::string title;          // the deck's title afterwards
  };
  // The order matters: the first case declines, so "Playing" is still playing when the second case
  // drops the same file with the guard off. Answer 1 is the button after "Load Anyway", which is
  // number 0.
  for (const Case& c : std::vector<Case>{{true, 1, "Playing"}, {false, std::nullopt, "Next"}}) {
    SCOPED_TRACE(c.guard);
    djLoadGuard = c.guard;
    script.alertsShown.clear();
    if (c.answer) script.alertAnswers.push_back(*c.answer);
    done.clear();
    EXPECT_TRUE(drop(files({next})));
    // Declining reports the same empty key as a load, so the deck's title is what tells the two
    // apart.
    EXPECT_EQ(done, std::vector<std::string>{""});
    EXPECT_EQ(engine.decks.at(DJSlot::a).title, c.title);
    // An ASSERT, because the lines below read the first alert and need it to exist.
    ASSERT_EQ(script.alertsShown.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(script.alertsShown[0].message, "This deck is playing");
      EXPECT_EQ(script.alertsShown[0].buttons.front(), "Load Anyway");
      EXPECT_TRUE(engine.isPlaying(DJSlot::a));
    }
  }
}

TEST_F(DeckDrop, TheHoverFrameIsRedOverAPlayingDeckAndTheTintOtherwise) {
  // The test never creates this file: hovering goes by the URL alone.
  const std::unique_ptr<QMimeData> data = mime(files({"/tmp/x.tlv"}));
  const QPoint at = header->rect().center();
  // Waits until the frame has faded in fully, then takes a pixel just inside the left edge at half
  // height, away from the corners.
  const auto frameColor = [&] {
    EXPECT_TRUE(testenv::processEventsUntil([&] { return target->shown() >= 1.0; }, 2000));
    return header->grab().toImage().pixelColor(1, header->height() / 2);
  };
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(target->over());
  EXPECT_EQ(target->frameTint(), QColor("#16C6D9"));
  const QColor tinted = frameColor();
  // #16C6D9 has red 22 and blue 217. The wide limits leave room for blending at the edge yet still
  // tell it from pure red.
  EXPECT_GT(tinted.blue(), 150);
  EXPECT_LT(tinted.red(), 100);

  play(djtest::makePackage("Playing.tlv", {{"k", "kick"}}));
  // The same hover goes on: the tint follows the deck's state without another drag event.
  EXPECT_EQ(target->frameTint(), QColor(Qt::red));
  target->update();
  const QColor red = frameColor();
  EXPECT_GT(red.red(), 150);
  EXPECT_LT(red.blue(), 100);

  QDragLeaveEvent leave;
  QApplication::sendEvent(header, &leave);
  // over() drops at once, while shown() takes time to fade back to 0.
  EXPECT_FALSE(target->over());
  EXPECT_TRUE(testenv::processEventsUntil([&] { return target->shown() <= 0.0; }, 2000));
}

// scripts/screens.sh's dj-drop-hover.png and dj-drop-hover-playing.png: the
// frame over a deck header block while a package hovers, over a stopped and
// over a playing deck.
class DJDropScreens : public DeckDrop {};

TEST_F(DJDropScreens, TheHoverFrame) {
  // A child widget does not paint its palette's Window colour unless this is set, and the picture
  // would lack the dark background.
  header->setAutoFillBackground(true);
  QPalette dark = header->palette();
  dark.setColor(QPalette::Window, QColor("#1E2230"));
  header->setPalette(dark);
  const std::unique_ptr<QMimeData> data = mime(files({"/tmp/x.tlv"}));
  QDragEnterEvent enter(header->rect().center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header, &enter);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return target->shown() >= 1.0; }, 2000));
  testenv::saveScreen(*header, "dj-drop-hover");
  // The hover is never ended, so the frame stays at full strength and needs no second wait.
  play(djtest::makePackage("Playing.tlv", {{"k", "kick"}}));
  target->update();
  testenv::saveScreen(*header, "dj-drop-hover-playing");
}

// The crate's names: the package's own, then one with its path's hash; an
// earlier copy is reused only while size and modification time match.
TEST(CrateCopy, NamesReuseAndRefresh) {
  // This test runs without the fixture and therefore resets the library and the crate settings
  // itself.
  QDir(musicLibraryRoot()).removeRecursively();
  djCrate = "library";
  djCrateBookmark.clear();
  const QString folder = QString::fromStdString(testenv::scratchFolder("dj_crate_sources"));
  const QString set = folder + "/Set.tlv";
  writeBytes(set, QByteArray(1000, 'a'));
  ASSERT_TRUE(ensureMusicLibraryFolders());

  // A crate Set.tlv of the same size and time is taken for it.
  writeBytes(crate() + "/Set.tlv", QByteArray(1000, 'b'));
  // The contents differ on purpose, 'b' against 'a': reuse goes by size and time, without
  // comparing bytes.
  sameTimeAs(crate() + "/Set.tlv", set);
  EXPECT_EQ(crateCopy(set), crate() + "/Set.tlv");
  EXPECT_EQ(fileSizeBytes(crate() + "/Set.tlv"), 1000);

  // Another size: the name with the path's hash, as sha256sum gives it.
  writeBytes(crate() + "/Set.tlv", QByteArray(999, 'b'));
  // The hash covers the text of the path, not the file's contents. printf adds no line break,
  // which would change the hash; the first six digits are kept, in upper case.
  const std::string hash = shell("printf %s " + quoted(set) + " | sha256sum | cut -c1-6 | tr a-f A-F");
  const QString hashed = crate() + "/Set_" + QString::fromStdString(hash).trimmed() + ".tlv";
  EXPECT_EQ(shortPathHash(set), QString::fromStdString(hash).trimmed());
  EXPECT_EQ(crateCopy(set), hashed);
  EXPECT_EQ(shell("cmp " + quoted(set) + " " + quoted(hashed) + " && echo same"), "same\n");
  // The copy has to take over the source's time, or the next drop would find a mismatch and copy
  // again.
  EXPECT_EQ(shell("stat -c %Y " + quoted(set)), shell("stat -c %Y " + quoted(hashed)));
  // Dropped again: the same copy, untouched.
  const QString inode = QString::fromStdString(shell("stat -c %i " + quoted(hashed)));
  // An unchanged inode shows that no new file was put in its place.
  EXPECT_EQ(crateCopy(set), hashed);
  EXPECT_EQ(QString::fromStdString(shell("stat -c %i " + quoted(hashed))), inode);

  // Re-exported at the same path with the same size: the copy is refreshed.
  writeBytes(set, QByteArray(1000, 'c'));
  // A fixed time far from the copy's makes the two differ even if both files were written within
  // the same second. Size and path stay the same, so the time alone triggers the refresh under the
  // same hashed name.
  ASSERT_EQ(testenv::run(("touch -d '2030-01-01 00:00:00' " + quoted(set)).toStdString()), 0);
  EXPECT_EQ(crateCopy(set), hashed);
  EXPECT_EQ(shell("cmp " + quoted(set) + " " + quoted(hashed) + " && echo same"), "same\n");

  // The extension becomes lower case.
  const QString live = folder + "/Live.TLV";
  writeBytes(live, "live");
  EXPECT_EQ(crateCopy(live), crate() + "/Live.tlv");
  EXPECT_EQ(shell("cmp " + quoted(live) + " " + quoted(crate() + "/Live.tlv") + " && echo same"), "same\n");

  // -1 tells a missing file from an empty one, whose size is 0.
  EXPECT_EQ(fileSizeBytes(folder + "/missing.tlv"), -1);
  // The complete list also shows that no temporary file is left. Set.tlv sorts before the hashed
  // name because '.' comes before '_'.
  EXPECT_EQ(crateFiles(), (QStringList{"Live.tlv", "Set.tlv", QFileInfo(hashed).fileName()}));
}

}  // namespace

}  // namespace deck_drop_test
