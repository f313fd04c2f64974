// The DJ tab over the scripted MIDI backend: the header's MIDI state, bound
// controllers in name order, the learn button, and what each visit of the tab
// starts afresh (model, panels, MIDI actions, deck B's colour) and what
// leaving it removes.
#include "app/lang.h"
#include "app/theme_manager.h"
#include "core/player_state.h"
#include "dj/dj_chip.h"
#include "dj/dj_deck.h"
#include "dj/dj_fixture.h"
#include "dj/dj_prefs.h"
#include "dj/dj_engine.h"
#include "dj/dj_model.h"
#include "dj/dj_tab_view.h"
#include "dj/setlist_bar_rows.h"
#include "dj/setlist_codec.h"
#include "dj/setlists.h"
#include "engine/speaker_rig.h"
#include "midi_fixture.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/music_library.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace dj_tab_test {

namespace {

// A map with no rows: it can be bound to a source by its match text but leads to no action.
QByteArray mapFile(const std::string& id, const std::string& match) {
  using nlohmann::json;
  return QByteArray::fromStdString(json{{"id", id}, {"match", match}, {"rows", json::array()}}.dump());
}

// Counts by prefix because the handler table is shared by the whole process and may hold actions
// that are not the DJ tab's.
size_t djHandlers() {
  const auto& table = TALVENMIDI::handlers();
  return size_t(std::count_if(table.begin(), table.end(), [](const auto& entry) {
    const std::string& name = entry.first;
    return name.starts_with("deck.") || name.starts_with("mix.") || name.starts_with("group.");
  }));
}

class DJTab : public miditest::MidiTest {
 protected:
  void SetUp() override {
    mixer.setDefaultSpeakers();
    setlists.scan();
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
  }
  // The tab goes first because it works on the engine; the decks are then emptied before the
  // streams stop.
  void TearDown() override {
    tab.reset();
    engine.eject(DJSlot::a);
    engine.eject(DJSlot::b);
    streams.stop();
  }

  // Builds and shows a tab on the fixture's services. Each call of the model factory replaces
  // visitModel and so deletes the model before it, which means a pointer from tab->model() must be
  // fetched again after a new visit. The wait is an EXPECT because a fatal assertion can't be used
  // in a function that returns a value.
  DJTabView& showTab() {
    tab = std::make_unique<DJTabView>(
        DJTabServices{engine, service, setlists, {engine, {mixer.channelMeters(), rig}}, [this]() -> DJModel& {
                        visitModel = std::make_unique<DJModel>(engine, service);
                        return *visitModel;
                      }});
    tab->resize(1280, 800);
    tab->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    return *tab;
  }
  QString midiSymbol() const { return tab->findChild<QLabel*>("dj_midi_status")->property("symbol").toString(); }
  QColor midiTint() const { return tab->findChild<QLabel*>("dj_midi_status")->property("tint").value<QColor>(); }
  // The texts are not sorted here, so a test sees the order in which the tab holds its chips.
  QStringList chips() const {
    QStringList texts;
    for (QWidget* chip : tab->findChildren<QWidget*>("dj_midi_bound")) texts << chip->findChild<QLabel*>()->text();
    return texts;
  }

  // Declaration order matters: streams uses mixer, and engine uses both. Destruction runs
  // backwards, so the tab and its model go before what they refer to.
  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  TALVENDJEngine engine{{&mixer, &streams, [] {}, {}}};
  SpeakerRig rig;
  TALVENSetlists setlists;
  std::unique_ptr<DJModel> visitModel;
  std::unique_ptr<DJTabView> tab;
};

TEST_F(DJTab, TheHeaderShowsWhetherMidiStarted) {
  // The first start is refused; the next visit starts MIDI with a new client.
  refusedOpens = 1;
  miditest::writeMaps({});
  showTab();
  struct Case {
    bool running;
    QString symbol;
  };
  for (const Case& c : {Case{false, "pianokeys.inverse"}, Case{true, "pianokeys"}}) {
    if (c.running) {
      // Hiding and showing the same tab counts as a new visit, which is what tries MIDI again.
      tab->hide();
      tab->show();
    }
    EXPECT_EQ(service.running(), c.running);
    EXPECT_EQ(midiSymbol(), c.symbol);
    EXPECT_EQ(midiTint(), c.running ? djDeckAColor() : themeColor("textDim"));
    // No sources are listed in either case, so the label for no controllers stays even once MIDI
    // runs.
    EXPECT_TRUE(tab->findChild<QLabel*>("dj_midi_none")->isVisible());
    EXPECT_EQ(tab->findChild<QLabel*>("dj_midi_none")->text(), localized("dj_midi_none"));
  }
}

TEST_F(DJTab, BoundControllersAreShownInNameOrder) {
  // Beta is listed first on purpose: chips that merely followed the backend's order would fail.
  sources = {"Beta", "Alpha"};
  miditest::writeMaps({{"beta.json", mapFile("beta_map", "Beta")}, {"alpha.json", mapFile("alpha_map", "Alpha")}});
  showTab();
  EXPECT_EQ(chips(), (QStringList{"Alpha \u2192 alpha_map", "Beta \u2192 beta_map"}));
  EXPECT_FALSE(tab->findChild<QLabel*>("dj_midi_none")->isVisible());
}

TEST_F(DJTab, LearnFlipsAndReturns) {
  showTab();
  auto* learn = tab->findChild<DJChip*>("dj_midi_learn");
  QTest::mouseClick(learn, Qt::LeftButton);
  EXPECT_TRUE(service.learning());
  EXPECT_EQ(learn->text(), localized("dj_midi_learning"));
  EXPECT_EQ(learn->look().text, djDeckBColor());
  QTest::mouseClick(learn, Qt::LeftButton);
  EXPECT_FALSE(service.learning());
  EXPECT_EQ(learn->text(), localized("dj_midi_learn"));
}

TEST_F(DJTab, EachVisitStartsAfreshAndLeavingRemovesTheActions) {
  showTab();
  // The exact number of actions under the three prefixes. Adding or removing one means changing it
  // here and after the second show below.
  EXPECT_EQ(djHandlers(), 70u);
  EXPECT_TRUE(djViewActive);
  // Gain is moved off 0.8 and a package is loaded, so that the next visit has something to reset.
  tab->model()->setParam(DJSlot::a, "gain", 0.3f);
  // Unset until the callback has run, which lets the wait tell a finished load from one still
  // under way.
  std::optional<std::string> result;
  engine.load(djtest::makePackage("Hidden.tlv", {{"k", "kick"}}), DJSlot::a,
              [&result](const std::string& key) { result = key; });
  ASSERT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
  ASSERT_EQ(*result, "");
  tab->hide();
  EXPECT_EQ(djHandlers(), 0u);
  // Leaving the tab takes away its actions only; the MIDI service keeps running.
  EXPECT_TRUE(service.running());
  // A controller's play while the tab is hidden reaches no deck.
  TALVENMIDI::dispatch("deck.a.play", 1.0f);
  EXPECT_FALSE(engine.isPlaying(DJSlot::a));
  tab->show();
  // Fetched after the show, since the earlier visit's model has been replaced.
  DJModel* model = tab->model();
  EXPECT_EQ(model->a().title, "");
  EXPECT_FLOAT_EQ(model->a().gain, 0.8f);
  EXPECT_EQ(model->b().vizHex, "7D5CFF");
  EXPECT_EQ(djHandlers(), 70u);
}

TEST_F(DJTab, Screens) {
  // Tracks left in the library by other tests would show up in the pictures. The setlists are
  // scanned again below because SetUp scanned before this clearing.
  QDir(musicLibraryRoot()).removeRecursively();
  ensureMusicLibraryFolders();
  djAutoSlot = true;
  sources = {"Alpha"};
  miditest::writeMaps({{"alpha.json", mapFile("alpha_map", "Alpha")}});
  setlists.scan();
  for (const char* name : {"Night Drive.tlv", "Sunrise.tlv"}) {
    const QString path = musicLibraryRoot() + "/tracks/" + name;
    QFile::copy(djtest::makePackage(name, {{"k", "Kick"}, {"p", "Pad", std::nullopt, 2}}, {220, 0.2f, 90}), path);
    ASSERT_TRUE(setlists.addItem(path, setlists.activeID()));
  }
  const QString home = setlists.activeID();
  // A second setlist whose folder is unplugged after its item was added.
  TLVSetlist away;
  away.id = newSetlistID();
  away.name = "Away";
  away.roots = defaultSetlistRoots();
  ASSERT_TRUE(setlists.save(away));
  const QString unplugged = QString::fromStdString(testenv::scratchFolder("dj_tab_unplugged"));
  setlists.setRoot(away.id, QString(), unplugged);
  QFile::copy(djtest::makePackage("Far Away.tlv", {{"k", "Kick"}}), unplugged + "/Far Away.tlv");
  ASSERT_TRUE(setlists.addItem(unplugged + "/Far Away.tlv", away.id));
  // Removed only after addItem, so the item was added while its file still existed.
  QDir(unplugged).removeRecursively();
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    // The English pass ends with the "Away" setlist active, so the German one has to go back to
    // the first.
    setlists.setActiveID(home);
    TALVENLang::shared().setLanguage(QLatin1String(language));
    const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    const auto save = [&](const QString& name) {
      testenv::processEventsUntil([] { return false; }, 50);
      EXPECT_TRUE(tab->grab().save(testenv::screensDir() + "/" + name + suffix + ".png"));
    };
    showTab();
    save("dj-tab");
    // Widgets given to deleteLater remain children until their deferred deletion runs, so
    // findChildren could return stale rows. The list is also fetched anew for each click, as a
    // click may rebuild it.
    const auto rows = [this] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return tab->findChildren<DJSetItemRow*>();
    };
    // The first row goes to the first slot and the second row to the second, each through the load
    // chip named after its slot.
    for (int i = 0; i < 2; ++i) {
      const DJSlot slot = djSlots[size_t(i)];
      QTest::mouseClick(rows().at(i), Qt::LeftButton);
      QTest::mouseClick(tab->findChild<DJChip*>(QString("dj_load_") + QString::fromStdString(djSlotText(slot))),
                        Qt::LeftButton);
      // Loading finishes later, so the deck's title is taken as the sign that it is done.
      ASSERT_TRUE(testenv::processEventsUntil([&] { return !tab->model()->deck(slot).title.empty(); }));
    }
    tab->model()->transport(DJSlot::a, "play");
    save("dj-tab-loaded");
    QTest::mouseClick(tab->findChild<DJChip*>("dj_midi_learn"), Qt::LeftButton);
    save("dj-tab-learning");
    // Learning belongs to the service, which outlives the tab, so it is switched off before the
    // next pictures.
    QTest::mouseClick(tab->findChild<DJChip*>("dj_midi_learn"), Qt::LeftButton);
    // The click goes to the label's parent, the widget around the name, and not to the label
    // itself.
    for (QLabel* name : tab->findChildren<QLabel*>("dj_setlist_name"))
      if (name->text() == "Away") QTest::mouseClick(name->parentWidget(), Qt::LeftButton);
    ASSERT_EQ(setlists.activeID(), away.id);
    save("dj-tab-offline");
    tab.reset();
    // The engine also outlives the tab; without this the German pass would begin with loaded
    // decks.
    engine.clearDJDecks();
  }
  // The language is shared by the process and would carry over into later tests.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace

}  // namespace dj_tab_test
