// The running studio's DJ tab as a new user meets it, on the JACK test server:
// the "DJ" tab of the main window's tab bar, a setlist made and filled through
// the setlist bar, two packages double-clicked into decks A and B, both played,
// the crossfader dragged from A to B while an independent JACK client records
// (NumPy hears deck A fall and deck B rise), and leaving the tab: the DJ MIDI
// actions go, both decks are ejected from the shared mixer, and coming back
// starts a fresh model.
#include "app/iso_slider.h"
#include "core/dialogs.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "dj/deck_panel.h"
#include "dj/dj_chip.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "dj/dj_tab_view.h"
#include "dj/iso_slider_detent.h"
#include "dj/midi_service.h"
#include "dj/setlist_bar_rows.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mixer/voice_mixer.h"
#include "player/music_library.h"
#include "program_fixture.h"
#include "studio/dj_wiring.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace dj_tab_studio_test {

namespace {

size_t djHandlers() {
  const auto& table = TALVENMIDI::handlers();
  return size_t(std::count_if(table.begin(), table.end(), [](const auto& entry) {
    const std::string& name = entry.first;
    return name.starts_with("deck.") || name.starts_with("mix.") || name.starts_with("group.");
  }));
}

DJTabView* enterDJ(StudioContentView& view) {
  QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::dj), Qt::LeftButton);
  return qobject_cast<DJTabView*>(view.content());
}

DJSetItemRow* itemRow(DJTabView& tab, const QString& title) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (DJSetItemRow* row : tab.findChildren<DJSetItemRow*>())
    if (row->findChild<QLabel*>("dj_item_title")->text() == title) return row;
  return nullptr;
}

// A press at one end of the slider, moves across it and the release at the other end, a hand's pace
// apart: each move reaches the engine's mix at once, without a turn of the event loop.
void drag(QWidget* slider, QPoint from, QPoint to) {
  const auto send = [slider](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(slider->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  for (int step = 1; step <= 10; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    send(QEvent::MouseMove, from + (to - from) * step / 10, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The amplitudes at deck A's 500 Hz and deck B's 1,100 Hz in frames [from, from + count) of the channel sum, by NumPy.
std::pair<double, double> deckLevels(const JackRecorder::Planes& planes, size_t from, size_t count) {
  std::vector<float> sum(count, 0.0f);
  for (const auto& plane : planes)
    for (size_t i = 0; i < count; ++i) sum[i] += plane[from + i];
  const std::string path = testenv::scratchFolder("dj_tab_jack") + "/sum.f32";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(sum.data()), std::streamsize(count * sizeof(float)));
  std::string out;
  const std::string script = "import numpy as np\n"
                             "x = np.fromfile('" + path + "', dtype='<f4').astype(np.float64)\n"
                             "X = np.abs(np.fft.rfft(x)) * 2 / len(x)\n"
                             "hz = np.fft.rfftfreq(len(x), 1 / 48000)\n"
                             "for f in (500, 1100):\n"
                             "    print('%.12e' % X[np.argmin(np.abs(hz - f))])\n";
  EXPECT_EQ(testenv::runPython(script, &out), 0);
  std::istringstream words(out);
  double a = 0, b = 0;
  words >> a >> b;
  return {a, b};
}

double dB(double ratio) { return 20 * std::log10(std::max(ratio, 1e-300)); }

}  // namespace

TEST(DJTabStudio, TwoDecksFromASetlistCrossfadeOnJackAndLeavingEjectsThem) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-djtab-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());
  QDir(musicLibraryRoot()).removeRecursively();
  ensureMusicLibraryFolders();
  // Rings that hold each deck whole: freewheel outruns the disk thread.
  streamRingSeconds = 28.0;
  ScriptedDialogs::Script script;
  RunningStudio studio;
  TALVENPrefs::shared().setOutputDevice(QString::fromStdString(recorderName));
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  DJTabView* tab = enterDJ(*view);
  ASSERT_TRUE(tab);
  EXPECT_EQ(djHandlers(), 70u);

  script.promptAnswers.push_back(QStringLiteral("Friday"));
  QTest::mouseClick(tab->findChild<QWidget*>("dj_setlist_new"), Qt::LeftButton);
  QStringList chosen;
  for (const auto& [name, hz] : {std::pair{"Opener.tlv", 500.0}, std::pair{"Closer.tlv", 1100.0}}) {
    const QString path = musicLibraryRoot() + "/tracks/" + name;
    ASSERT_TRUE(QFile::copy(djtest::makePackage(name, {{"k", "Kick"}}, {hz, 0.05f, 20}), path));
    chosen << path;
  }
  script.multiFileAnswers.push_back(chosen);
  QTest::mouseClick(tab->findChild<QWidget*>("dj_add_tracks"), Qt::LeftButton);

  // A free deck A takes the first item; with A playing, deck B takes the second.
  const QList<DJDeckPanel*> panels = tab->findChildren<DJDeckPanel*>();
  ASSERT_EQ(panels.size(), 2);
  DJModel* model = tab->model();
  for (const auto& [title, deck] : {std::pair{"Opener", 0}, std::pair{"Closer", 1}}) {
    DJSetItemRow* row = itemRow(*tab, title);
    ASSERT_TRUE(row);
    QTest::mouseDClick(row, Qt::LeftButton);
    const DJSlot slot = deck == 0 ? DJSlot::a : DJSlot::b;
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model->deck(slot).title == title; }));
    QTest::mouseClick(panels[deck]->findChild<DJChip*>("dj_play"), Qt::LeftButton);
  }
  TALVENDJEngine& engine = djServices().engine;
  ASSERT_TRUE(engine.isPlaying(DJSlot::a) && engine.isPlaying(DJSlot::b));

  IsoSlider* crossfader = tab->findChild<IsoSliderDetent*>("dj_crossfader")->slider();
  const QPoint atA = crossfader->thumbCentre(0).toPoint();
  const QPoint atB = crossfader->thumbCentre(1).toPoint();
  QTest::mouseClick(crossfader, Qt::LeftButton, {}, atA);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return model->xfade() == 0.0f && !engine.mixTimerRunning(); }));
  // Half a second in, with the server held, the user drags the crossfader across. The event loop does not
  // turn meanwhile: the studio's device watch would ask the held server.
  const auto recorded = recorder.record(48000, {}, {24000, [&] { drag(crossfader, atA, atB); }});
  ASSERT_TRUE(recorded);
  EXPECT_EQ(model->xfade(), 1.0f);
  EXPECT_EQ(engine.lastXfade, 1.0f);
  EXPECT_FALSE(engine.mixPending);
  const auto [beforeA, beforeB] = deckLevels(*recorded, 4000, 16000);
  const auto [afterA, afterB] = deckLevels(*recorded, 28000, 16000);
  EXPECT_GT(dB(beforeA), -60.0);
  EXPECT_GT(dB(afterB), -60.0);
  EXPECT_LT(dB(afterA / beforeA), -20.0);
  EXPECT_GT(dB(afterB / beforeB), 20.0);

  QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::play), Qt::LeftButton);
  EXPECT_EQ(djHandlers(), 0u);
  EXPECT_FALSE(engine.isLoaded(DJSlot::a));
  EXPECT_FALSE(engine.isLoaded(DJSlot::b));
  EXPECT_TRUE(TALVENVoiceMixer::shared().objectSlots().empty());

  tab = enterDJ(*view);
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->model()->a().title, "");
  EXPECT_FLOAT_EQ(tab->model()->a().gain, 0.8f);
  EXPECT_EQ(tab->model()->b().vizHex, "7D5CFF");
  EXPECT_EQ(djHandlers(), 70u);
  setTalvenDialogs(nullptr);
  streamRingSeconds = 4.0;
}

}  // namespace dj_tab_studio_test
