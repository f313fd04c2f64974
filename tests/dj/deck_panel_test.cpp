// A DJ deck panel on a real model and engine over the offline mixer: the empty
// deck, the remaining time's colour, the buttons that reach only onTransport
// and the play button that acts, the colour well with a scripted colour
// dialog, drops that load or fail, the channel strip (range, chips, filter
// snap, which controls reach the engine) and the morph card (shapes, amount,
// the objects it moves). Real clicks and drags; the readouts' numbers as
// tables of the plain rules.
#include "app/color_hex.h"
#include "app/fader_vertical.h"
#include "app/iso_slider.h"
#include "app/lang.h"
#include "app/meter_bar.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "dj/deck_drop_target.h"
#include "dj/deck_morph.h"
#include "dj/deck_panel.h"
#include "dj/deck_panel_rules.h"
#include "dj/deck_viz.h"
#include "dj/dj_chip.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "dj/dj_prefs.h"
#include "dj/iso_slider_detent.h"
#include "dj/setlists.h"
#include "midi_fixture.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/music_library.h"
#include "support/screens.h"
#include "support/scripted_dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace deck_panel_test {

namespace {

TEST(DeckPanelRules, MinutesSecondsTempoFilterAndPercent) {
  // Seconds are cut, not rounded, and minutes never turn into hours: 3725 is 62 times 60 plus 5.
  // Negative and non-finite values give 0:00. 1e300 is held at the largest 64-bit integer,
  // 9223372036854775807, which is 153722867280912930 minutes and 7 seconds.
  for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>>{
           {59.9, "0:59"}, {61, "1:01"}, {-5, "0:00"}, {3725, "62:05"}, {0, "0:00"},
           {std::numeric_limits<double>::infinity(), "0:00"}, {std::nan(""), "0:00"},
           {1e300, "153722867280912930:07"}}) {
    EXPECT_EQ(formatMinutesSeconds(seconds), text) << seconds;
  }
  // The fader scales the range in percent: 100 * (1 - 0.16) = 84.0 and 120 * (1 + 0.5 * 0.08) =
  // 124.8.
  EXPECT_EQ(formatC("%.1f", static_cast<double>(djEffectiveTempo(100, -1, "16"))), "84.0");
  EXPECT_EQ(formatC("%.1f", static_cast<double>(djEffectiveTempo(120, 0.5f, "8"))), "124.8");
  EXPECT_EQ(formatC("%.1f", static_cast<double>(djEffectiveTempo(120, 1, "50"))), "180.0");
  // "12" is not a known range and counts as 8: 120 * 1.08 = 129.6, where 12 percent would give
  // 134.4.
  EXPECT_EQ(formatC("%.1f", static_cast<double>(djEffectiveTempo(120, 1, "12"))), "129.6");
  struct Filter {
    float value;
    float sent;
    const char* side;
  };
  // Values closer to the middle than 0.06 become 0 and have no side text; -0.06 itself already
  // passes through unchanged. Negative values read HP, positive ones LP, and the percentage is
  // rounded, so 0.996 shows as 100%.
  for (const Filter& f : {Filter{0.059f, 0, ""}, Filter{-0.06f, -0.06f, "HP 6%"}, Filter{0.996f, 0.996f, "LP 100%"},
                          Filter{-1, -1, "HP 100%"}, Filter{-0.059f, 0, ""}}) {
    EXPECT_EQ(djFilterSnap(f.value), f.sent) << f.value;
    EXPECT_EQ(djFilterSide(f.value), f.side) << f.value;
  }
  // An empty side text is what the panel replaces with the translated word for off.
  EXPECT_EQ(DJDeckPanel::filterText(0.059f), localized(QStringLiteral("dj_filter_off")));
  for (const auto& [amount, text] : std::vector<std::pair<float, std::string>>{
           {0.004f, "0%"}, {0.996f, "100%"}, {0.4f, "40%"}}) {
    EXPECT_EQ(djPercentText(amount), text);
  }
  EXPECT_EQ(DJDeckPanel::hexFromColor(QColor::fromRgbF(1, 0, 0)), "FF0000");
  // Half of 255 is 127.5, which is cut to 127, or 7F; rounding would give 80.
  EXPECT_EQ(DJDeckPanel::hexFromColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), "7F7F7F");
  // Because the conversion cuts, a component that came back from floating point slightly too small
  // would lose one step. Trying all 256 values shows that none does.
  for (int c = 0; c < 256; ++c) {
    const QString byte = QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    ASSERT_EQ(DJDeckPanel::hexFromColor(QColor(c, c, c)), byte + byte + byte);
  }
}

// Runs the panel for deck a with a real model and engine; service comes from the base class. Each
// member is declared after those it refers to, with the panel last.
class DeckPanel : public miditest::MidiTest {
 protected:
  void SetUp() override {
    QDir(musicLibraryRoot()).removeRecursively();
    djCrate = "library";
    djCrateBookmark.clear();
    mixer.setDefaultSpeakers();
    setlists.scan();
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    // Connects the model's callbacks to the engine. It has to happen before a test saves such a
    // callback in order to wrap it.
    model.bindEngine(engine);
  }
  void TearDown() override {
    // The panel goes first because it refers to the model, the engine and the setlists, and so it
    // no longer exists while the decks are emptied.
    panel.reset();
    engine.eject(DJSlot::a);
    engine.eject(DJSlot::b);
    streams.stop();
    setTalvenDialogs(nullptr);
    // The registry and the language are global and tests change both. Without this reset the next
    // test would start with a different colour, mode or language.
    deckVizRegistry = {{"a", {"deck", "16C6D9", true}}, {"b", {"deck", "7D5CFF", true}}};
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
  }

  DJDeckPanel& show(int width = 380, int height = 860) {
    panel = std::make_unique<DJDeckPanel>(model, DJSlot::a, djDeckAColor(), false, DJDropServices{engine, setlists});
    panel->resize(width, height);
    panel->show();
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    return *panel;
  }
  // Loads through the engine directly, then has the model read the deck again so that the panel
  // shows it. Returns the engine's key: empty for success, "timeout" when no result came.
  std::string load(const QString& package) {
    std::optional<std::string> result;
    engine.load(package, DJSlot::a, [&result](const std::string& key) { result = key; });
    EXPECT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
    model.refreshDeck(DJSlot::a);
    return result.value_or("timeout");
  }
  // Drops the file on the header block and waits until the deck shows the title.
  void drop(const QString& file) {
    // The header block is reached as the parent of the title label, so this depends on the title
    // being its direct child.
    QWidget* header = panel->findChild<QLabel*>(QStringLiteral("dj_title"))->parentWidget();
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(file)});
    const QPoint at = header->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Returns once the event is handled. The load carries on in the event loop, so the calling
    // test does its own waiting.
    QApplication::sendEvent(header, &dropped);
  }
  template <typename T>
  T* child(const char* name) {
    // A wrong name is recorded as a failure and gives null, which text(), colour() and click() go
    // on to use, so the names must match the panel's object names.
    T* found = panel->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString text(const char* name) { return child<QLabel>(name)->text(); }
  // WindowText is the palette role a QLabel draws its text in.
  QColor colour(const char* name) { return child<QLabel>(name)->palette().color(QPalette::WindowText); }
  void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
  // A chip that is off may still have a faint fill, so lit means an opacity above 0.2, not just
  // any fill.
  static bool lit(DJChip* chip) { return chip->look().fill.alphaF() > 0.2f; }

  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  double now = 0;
  // The clock moves on by one on every reading, 1, 2, 3 and so on, which makes the engine's time
  // independent of the real one.
  TALVENDJEngine engine{{&mixer, &streams, [] {}, [this] { return now += 1; }}};
  TALVENSetlists setlists;
  ScriptedDialogs::Script script;
  DJModel model{engine, service};
  std::unique_ptr<DJDeckPanel> panel;
};

TEST_F(DeckPanel, AnEmptyDeckShowsItsLetterAndNothingLit) {
  DJDeckPanel& view = show();
  const QColor dim = themeColor(QStringLiteral("textDim"));
  EXPECT_EQ(child<DJChip>("dj_badge")->text(), "A");
  EXPECT_EQ(text("dj_title"), localized(QStringLiteral("dj_empty")));
  EXPECT_EQ(text("dj_artist"), "");
  EXPECT_FALSE(child<DJChip>("dj_format")->isVisible());
  EXPECT_FALSE(child<QLabel>("dj_count")->isVisible());
  EXPECT_EQ(text("dj_remaining"), "0:00");
  // An empty deck stays dim although 0:00 is below thirty seconds; the red warning needs a loaded
  // deck.
  EXPECT_EQ(colour("dj_remaining"), dim);
  EXPECT_EQ(child<DJChip>("dj_play")->look().symbol, "play.fill");
  EXPECT_EQ(text("dj_tempo_readout"), "0.0");
  for (const char* name : {"dj_cue1", "dj_cue2", "dj_cue3", "dj_cue4", "dj_loop1", "dj_loop2", "dj_loop4", "dj_loop8"})
    EXPECT_FALSE(lit(child<DJChip>(name))) << name;
  // These three are lit from the start: the deck colour mode, the pump and the morph shape "none".
  EXPECT_TRUE(lit(child<DJChip>("viz_deck")));
  EXPECT_TRUE(lit(child<DJChip>("viz_pump")));
  EXPECT_TRUE(lit(child<DJChip>("morph_none")));
  EXPECT_EQ(text("dj_morph_shape"), "");
  EXPECT_EQ(text("dj_morph_percent"), "0%");
  EXPECT_EQ(text("dj_filter_text"), localized(QStringLiteral("dj_filter_off")));
  // The buttons stay enabled even with nothing loaded.
  for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) EXPECT_TRUE(button->isEnabled());
}

TEST_F(DeckPanel, OnlyPlayActsTheOtherButtonsReachOnlyOnTransport) {
  DJDeckPanel& view = show();
  std::vector<std::string> delivered;
  // The original callback is kept and called from the recorder, so the engine still gets every
  // action while the test notes it down.
  const auto bound = model.onTransport;
  model.onTransport = [&](DJSlot slot, const std::string& action) {
    delivered.push_back(action);
    bound(slot, action);
  };
  // On an empty deck play flips the flag and the image; the engine has nothing to start.
  click("dj_play");
  EXPECT_TRUE(model.a().playing);
  EXPECT_EQ(child<DJChip>("dj_play")->look().symbol, "pause.fill");
  // Turns the flag off again, so the load and the comparison below start from a stopped deck.
  click("dj_play");
  ASSERT_EQ(load(djtest::makePackage("Short.tlv", {{"k", "Kick"}})), "");
  const DJDeck before = model.a();
  // Drops the two "play" entries recorded so far.
  delivered.clear();
  // The first and last button of the cue and loop rows stand for their rows.
  for (const char* name : {"dj_cue1", "dj_cue4", "dj_loop1", "dj_loop8", "dj_cue", "dj_nudge_back", "dj_nudge_fwd",
                           "dj_sync"})
    click(name);
  EXPECT_EQ(delivered, (std::vector<std::string>{"cue1", "cue4", "loop1", "loop8", "cue", "nudge_back", "nudge_fwd",
                                                 "sync"}));
  // Comparing the whole record catches a change in any of its fields, not just in the expected
  // ones.
  EXPECT_EQ(model.a(), before);
  EXPECT_FALSE(engine.isPlaying(DJSlot::a));
  click("dj_play");
  EXPECT_TRUE(engine.isPlaying(DJSlot::a));
  EXPECT_EQ(child<DJChip>("dj_play")->look().symbol, "pause.fill");
  (void)view;
}

TEST_F(DeckPanel, TheRemainingTimeTurnsRedUnderThirtySeconds) {
  show();
  // The limit itself is not red: 29 seconds is, 30 is not. Both lengths are made as real audio,
  // and a freshly loaded deck has its full length remaining.
  for (const auto& [seconds, red] : std::vector<std::pair<double, bool>>{{29, true}, {30, false}}) {
    SCOPED_TRACE(seconds);
    ASSERT_EQ(load(djtest::makePackage("Len.tlv", {{"k", "Kick"}}, {440, 0.1f, seconds})), "");
    EXPECT_NEAR(model.a().dur, seconds, 0.01);
    EXPECT_EQ(text("dj_remaining"), QString::fromStdString(formatMinutesSeconds(seconds)));
    EXPECT_EQ(colour("dj_remaining") == QColor(255, 59, 48), red);
  }
}

TEST_F(DeckPanel, TheColourWellStoresThePickedColourAsHex) {
  show();
  // The dialog picks 8-bit components; each comes back as it was picked.
  for (const auto& [picked, hex] : std::vector<std::pair<QColor, std::string>>{
           {QColor(255, 0, 0), "FF0000"}, {QColor(127, 127, 127), "7F7F7F"}, {QColor(16, 128, 193), "1080C1"}}) {
    click("viz_color");
    // The dialog is found as a child of the panel. QPointer turns null when it is deleted, which
    // is checked at the end of the pass.
    QPointer<QColorDialog> dialog = panel->findChild<QColorDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The stored colour has six hex digits and so no place for an alpha value.
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(picked);
    dialog->accept();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.a().vizHex, hex);
    // The colour has to arrive in three places: the deck's record, the shared registry and the
    // fill of the well itself.
    EXPECT_EQ(deckVizRegistry.at("a").hex, hex);
    EXPECT_EQ(child<DJChip>("viz_color")->look().fill.rgb(), nsColorFromHex(QString::fromStdString(hex)).rgb());
    // processEvents leaves objects marked with deleteLater alone, so their deletion is carried out
    // explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());  // the dialog goes once chosen
  }
  click("viz_level");
  // The modes exclude each other: choosing level switches the deck mode off.
  EXPECT_EQ(model.a().vizMode, "level");
  EXPECT_TRUE(lit(child<DJChip>("viz_level")));
  EXPECT_FALSE(lit(child<DJChip>("viz_deck")));
  click("viz_pump");
  // The pump is on by default, so the first click turns it off.
  EXPECT_FALSE(model.a().vizPump);
  EXPECT_EQ(child<DJChip>("viz_pump")->look().symbol, "waveform.circle");
}

TEST_F(DeckPanel, ADropLoadsTheDeckAndAFailedOneLeavesItsFields) {
  show();
  // The expected record is the present one plus the reason. A refused drop must not touch title,
  // length or any other field.
  DJDeck refused = model.a();
  refused.refusal = "dj_err_not_tlv";
  // The file is never created; its extension is enough for the refusal.
  drop(QString::fromStdString(testenv::scratchFolder("dj_panel")) + "/notes.txt");
  // A fixed wait, because the title stays the same and so gives no sign that the result has come.
  QTest::qWait(300);
  EXPECT_EQ(model.a(), refused);  // only the reason is new
  EXPECT_EQ(text("dj_title"), localized(QStringLiteral("dj_empty")));

  model.transport(DJSlot::a, "play");  // shown playing; the engine has no deck to guard
  // Kick counts as one object and Pad as two, which makes the three expected below. The last
  // number is the length, shown as 0:02.
  drop(djtest::makePackage("Night Set.tlv", {{"k", "Kick"}, {"p", "Pad", std::nullopt, 2}}, {440, 0.1f, 2.0}));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return text("dj_title") == "Night Set"; }));
  EXPECT_EQ(text("dj_count"), localized(QStringLiteral("dj_objects")).arg(3));
  EXPECT_TRUE(child<QLabel>("dj_count")->isVisible());
  EXPECT_TRUE(child<DJChip>("dj_format")->isVisible());
  EXPECT_EQ(child<DJChip>("dj_format")->text(), "TLV");
  EXPECT_EQ(text("dj_remaining"), "0:02");
  // Loading clears the playing flag that was set before the drop, so the button offers play again.
  EXPECT_EQ(child<DJChip>("dj_play")->look().symbol, "play.fill");
}

TEST_F(DeckPanel, TheStripSendsOnlyTheGainToTheEngine) {
  show();
  ASSERT_EQ(load(djtest::makePackage("Strip.tlv", {{"k", "Kick"}})), "");
  std::vector<std::pair<std::string, float>> params;
  const auto bound = model.onParam;
  model.onParam = [&](DJSlot slot, const std::string& name, float value) {
    params.emplace_back(name, value);
    bound(slot, name, value);
  };
  // This copy is edited along with each click, so every comparison also proves that a click
  // changed nothing but its own field.
  DJDeck expected = model.a();
  click("dj_range_16");
  expected.tempoRange = "16";
  EXPECT_EQ(model.a(), expected);
  click("dj_pitchlock");
  expected.pitchLock = false;
  EXPECT_EQ(model.a(), expected);
  // Range and pitch lock stay in the record and are not passed to onParam. Motion sync is, as 0.0
  // for off.
  EXPECT_TRUE(params.empty());
  click("dj_motionsync");
  expected.motionSync = false;
  EXPECT_EQ(model.a(), expected);
  EXPECT_EQ(params, (std::vector<std::pair<std::string, float>>{{"motionSync", 0.0f}}));
  EXPECT_TRUE(lit(child<DJChip>("dj_range_16")));
  EXPECT_FALSE(lit(child<DJChip>("dj_pitchlock")));

  // Tempo, EQ and filter change the record, not the engine; the gain does.
  const auto press = [](IsoSlider* slider, float value) {
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->thumbCentre(value).toPoint());
  };
  press(child<FaderVertical>("dj_tempo_fader")->slider(), 1.0f);
  press(child<IsoSliderDetent>("dj_eqHi")->slider(), 0.0f);
  IsoSlider* filter = child<IsoSliderDetent>("dj_filter")->slider();
  press(filter, 1.0f);
  EXPECT_EQ(model.a().tempo, 1.0f);
  EXPECT_EQ(model.a().eqHi, 0.0f);
  EXPECT_EQ(model.a().filter, 1.0f);
  EXPECT_EQ(text("dj_filter_text"), "LP 100%");
  // 0.8 is the gain the deck had before, so none of the three controls has reached it.
  EXPECT_EQ(engine.decks.at(DJSlot::a).userGain, 0.8f);
  // Near the middle the filter snaps to off.
  press(filter, 0.03f);
  // 0.03 lies inside the 0.06 zone around the middle.
  EXPECT_EQ(model.a().filter, 0.0f);
  EXPECT_EQ(text("dj_filter_text"), localized(QStringLiteral("dj_filter_off")));
  press(child<FaderVertical>("dj_gain_fader")->slider(), 0.5f);
  EXPECT_NEAR(engine.decks.at(DJSlot::a).userGain, 0.5f, 0.02f);
  // Compared exactly: the engine must hold the very number in the record, whatever pixel the click
  // fell on.
  EXPECT_EQ(engine.decks.at(DJSlot::a).userGain, model.a().gain);

  // The level meter's clip latch lights at 0.9, not below.
  auto* meter = child<MeterBar>("dj_level_meter");
  // The value below the limit has to come first, since the latch stays on once it is lit.
  model.editDeck(DJSlot::a, [](DJDeck& deck) { deck.level = 0.89f; });
  EXPECT_FALSE(meter->clipped());
  model.editDeck(DJSlot::a, [](DJDeck& deck) { deck.level = 0.9f; });
  EXPECT_TRUE(meter->clipped());
}

TEST_F(DeckPanel, TheMorphCardPicksShapesAndMovesTheDecksObjects) {
  show();
  ASSERT_EQ(load(djtest::makePackage("Morph.tlv", {{"k", "Kick", std::nullopt, 1, 1, 0.3f, 0.1f, 0.8f},
                                                    {"p", "Pad", std::nullopt, 1, 1, -0.5f, 0.2f, 0.4f}})),
            "");
  std::vector<std::pair<std::string, float>> morphs;
  // Replaces the bound callback without calling it, unlike the recorders in the other tests. The
  // objects still move below, so their movement does not depend on this callback.
  model.onMorph = [&](DJSlot, const std::string& shape, float amount) { morphs.emplace_back(shape, amount); };
  click("morph_spin");
  EXPECT_EQ(model.a().morph, "spin");
  EXPECT_TRUE(lit(child<DJChip>("morph_spin")));
  EXPECT_FALSE(lit(child<DJChip>("morph_none")));
  // Picking a shape while the amount is 0 raises it to full; otherwise the choice would have no
  // visible effect.
  EXPECT_EQ(text("dj_morph_percent"), "100%");
  EXPECT_EQ(text("dj_morph_shape"), localized(QStringLiteral("morph_spin")));

  IsoSlider* amount = child<IsoSlider>("dj_morph_amount");
  QTest::mouseClick(amount, Qt::LeftButton, {}, amount->thumbCentre(0.4f).toPoint());
  // The click gives roughly 0.4. The exact value is kept because the positions below are
  // calculated from it.
  const float set = model.a().morphAmt;
  EXPECT_NEAR(set, 0.4f, 0.02f);
  EXPECT_EQ(morphs.back(), (std::pair<std::string, float>{"spin", set}));
  for (const TLVDeckObject& object : djDeckObjects.at("a")) {
    const auto& o = mixer.object(mixer.objectSlots().at(object.key));
    // The expected place comes from the object's base position, its index and the amount, not from
    // where it is now. A change from 1.0 to 0.4 therefore does not add up with the earlier move.
    const TALVENPosition expected = morphShape("spin", static_cast<uint64_t>(deckObjectIndex.at(object.key)),
                                               object.base, set);
    EXPECT_FLOAT_EQ(o.x, expected.x) << object.key;
    EXPECT_FLOAT_EQ(o.y, expected.y) << object.key;
    EXPECT_FLOAT_EQ(o.z, expected.z) << object.key;
  }
  click("morph_spin");
  // Clicking the shape that is already chosen keeps the amount instead of raising it to 100%
  // again.
  EXPECT_EQ(model.a().morphAmt, set);

  click("morph_none");
  // Choosing "none" also sets the amount back to 0.
  EXPECT_EQ(text("dj_morph_percent"), "0%");
  EXPECT_EQ(text("dj_morph_shape"), "");
  morphs.clear();
  QTest::mouseClick(amount, Qt::LeftButton, {}, amount->thumbCentre(0.7f).toPoint());
  // With no shape chosen the slider still stores its amount and reports it once, under the name
  // "none".
  ASSERT_EQ(morphs.size(), 1u);
  EXPECT_EQ(morphs.front().first, "none");
  EXPECT_NEAR(model.a().morphAmt, 0.7f, 0.02f);

  // Two rows of eight, whatever the width.
  for (int width : {300, 520}) {
    panel->resize(width, panel->height());
    // The new width reaches the chips' positions when the layout events run.
    QCoreApplication::processEvents();
    std::vector<int> rows;
    // Chips with the same y form a row, so counting equal values gives the number of chips in it.
    for (const DJMorphShape& shape : djMorphShapes) rows.push_back(child<DJChip>(("morph_" + shape.id).c_str())->y());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), rows.front()), 8) << width;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), rows.back()), 8) << width;
    EXPECT_NE(rows.front(), rows.back());
  }
}

TEST_F(DeckPanel, TextsFollowTheLanguageAtOnce) {
  show();
  EXPECT_EQ(text("dj_title"), "Empty deck");
  TALVENLang::shared().setLanguage(QStringLiteral("de"));
  // The panel is not built again: the announcement alone makes the existing labels fetch their
  // texts anew.
  announceLanguageChange();
  QCoreApplication::processEvents();
  EXPECT_EQ(text("dj_title"), "Leeres Deck");
  EXPECT_EQ(text("dj_filter_text"), "aus");
  EXPECT_EQ(child<DJChip>("dj_pitchlock")->text(), "Tonhöhe halten");
}

// dj-deck-empty.png and dj-deck-loaded.png (title, badge, count, playing, a lit
// shape and a lit chip), each with its -de twin.
TEST_F(DeckPanel, Screens) {
  // Saves the panel in English and then in German, which stays set until the next call. The clicks
  // in between still work because they find controls by object name, not by text.
  const auto save = [this](const char* name) {
    for (const char* language : {"en", "de"}) {
      TALVENLang::shared().setLanguage(QLatin1String(language));
      announceLanguageChange();
      QTest::qWait(100);  // the new texts' sizes reach the outer layouts one event round at a time
      const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
      testenv::saveScreen(*panel, QLatin1String(name) + suffix);
      // A chip narrower than its size hint would cut its text off, which the longer German words
      // are the likeliest to cause.
      for (DJChip* chip : panel->findChildren<DJChip*>())
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->objectName().toStdString() << " " << language;
    }
  };
  // Wider than the usual 380, for the pictures.
  DJDeckPanel& view = show(440, 860);
  view.setAutoFillBackground(true);
  QPalette dark = view.palette();
  dark.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
  view.setPalette(dark);
  save("dj-deck-empty");
  ASSERT_EQ(load(djtest::makePackage("Night Set.tlv", {{"k", "Kick"}, {"b", "Bass"}, {"p", "Pad", std::nullopt, 2}},
                                     {440, 0.1f, 2.0})),
            "");
  // These clicks come after the load, so that the second pair of pictures shows them on a playing
  // deck.
  click("dj_play");
  click("morph_swirl");
  click("viz_level");
  click("dj_range_16");
  save("dj-deck-loaded");
}

}  // namespace

}  // namespace deck_panel_test
