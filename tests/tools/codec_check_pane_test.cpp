// The codec check pane driven as a user drives it: drops and the open panel
// take a source by its extension (the refusals logged); the tiles choose the
// presets and the results follow the table; the rows show the engine's texts
// and colours, the first good one selected with its versions loaded; a
// listening preparation overtaken by a newer row loads nothing; the blind
// test's letters, keys and score.
#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/checks/codec_check_model.h"
#include "tools/checks/codec_check_rows.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/checks/codec_check_view.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <set>
#include <memory>
#include <mutex>

namespace codec_check_pane_test {

namespace {

std::string folder() { return testenv::scratchFolder("codec_pane"); }
QString text(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// Two seconds of stereo noise at 48 kHz.
QUrl mixFile(const std::string& name) {
  std::vector<float> wave(96000);
  unsigned seed = 5;
  for (float& x : wave) {
    seed = seed * 1664525u + 1013904223u;
    x = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * 0.3f;
  }
  const std::string path = folder() + "/" + name;
  testenv::writeFloatWav(path, {wave, wave});
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

TLVCodecResult good(const std::string& id) {
  TLVCodecResult r;
  r.presetID = id;
  r.origPeakDB = -3;
  r.codedPeakDB = -3;
  r.origTPDB = -1.5f;
  r.codedTPDB = -1.25f;
  r.deltaRMSDB = -45.04f;
  r.deltaPeakDB = -30;
  r.levelShiftDB = 0.5f;
  r.kbpsActual = 127.6;
  r.worstSpots = {{1.2, -40}, {0.3, -42}, {0.7, -44}, {1.9, -45}, {0.0, -46}};
  return r;
}

TLVCodecResult broken(const std::string& id) {
  TLVCodecResult r;
  r.presetID = id;
  r.err = "no codec";
  return r;
}

// Three versions of one second, the coded one named after the preset.
TLVCodecListening slotsOf(const TLVCodecPreset& preset) {
  TLVCodecListening listening;
  listening.channels = 2;
  listening.rate = 48000;
  for (const QString& name : {text("cc_slot_orig"), talvenLocalizedFormat(QStringLiteral("cc_slot_coded"),
                                                                          {QString::fromStdString(preset.name)}),
                              talvenLocalizedFormat(QStringLiteral("cc_slot_delta"), {24})})
    listening.slots.push_back({name, std::vector<float>(96000, 0.1f), 0});
  return listening;
}

// A preparation that waits for the preset's release while it is held.
struct Gate {
  std::mutex lock;
  std::condition_variable opened;
  std::set<std::string> held;
  void hold(const std::string& id) {
    std::lock_guard guard(lock);
    held.insert(id);
  }
  void release(const std::string& id) {
    {
      std::lock_guard guard(lock);
      held.erase(id);
    }
    opened.notify_all();
  }
  void pass(const std::string& id) {
    std::unique_lock guard(lock);
    opened.wait(guard, [&] { return !held.contains(id); });
  }
};

struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  TALVENABPlayer player{TLVABOutput{[] { return std::vector<std::unique_ptr<AudioBackend>>{}; },
                                    NullDevicePace::realTime, {}}};
  std::atomic<int> runs{0};
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::deque<bool> coins;
  CodecCheckModel* model = nullptr;
  std::unique_ptr<CodecCheckView> view;

  // Without results the engine runs; without slots the preparation is the program's.
  explicit Pane(std::optional<std::vector<TLVCodecResult>> results = std::nullopt, bool fakeSlots = false) {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    CodecCheckWork work;
    work.run = [this, results](const std::string& path, const std::vector<TLVCodecPreset>& presets,
                               const ToolProgress& progress, double seconds) {
      ++runs;
      return results ? *results : runCodecCheck(path, presets, progress, seconds);
    };
    if (fakeSlots)
      work.prepare = [gate = gate](const std::string&, const TLVCodecPreset& preset, const TLVCodecResult&, double) {
        gate->pass(preset.id);
        return std::optional<TLVCodecListening>(slotsOf(preset));
      };
    work.coin = [this] {
      const bool coin = !coins.empty() && coins.front();
      if (!coins.empty()) coins.pop_front();
      return coin;
    };
    model = new CodecCheckModel(player, nullptr, std::move(work));
    view = std::make_unique<CodecCheckView>(*model);
    model->setParent(view.get());
    testenv::showPane(*view, QSize(1200, 860));
    view->setFocus();
  }
  ~Pane() {
    view.reset();
    setTalvenDialogs(nullptr);
  }
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  void click(const QString& name) const { QTest::mouseClick(part<QAbstractButton>(name), Qt::LeftButton); }
  // As the window system delivers a drop on the pane.
  void drop(const QList<QUrl>& urls) const { testenv::dropOn(*view, urls); }
  bool settled() const {
    return testenv::processEventsUntil([this] { return model->busy().isEmpty(); });
  }
  QListWidget* list() const { return part<QListWidget>(QStringLiteral("resultList")); }
  QWidget* row(int i) const { return list()->itemWidget(list()->item(i)); }
  QString cell(int i, const char* name) const { return part<QLabel>(QLatin1String(name), row(i))->text(); }
  QColor cellColour(int i, const char* name) const {
    return part<QLabel>(QLatin1String(name), row(i))->palette().color(QPalette::WindowText);
  }
  void key(Qt::Key key) const { QTest::keyClick(part<QPushButton>(QStringLiteral("pickSource")), key); }
  std::vector<std::string> shownIDs() const {
    std::vector<std::string> ids;
    for (int i = 0; i < list()->count(); ++i) ids.push_back(list()->item(i)->data(Qt::UserRole).toString().toStdString());
    return ids;
  }
};

TEST(CodecPane, SourcesAreTakenByExtensionAndTheRunFollowsTheTable) {
  Pane pane;
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.part(QStringLiteral("presetRow"))->isVisible());
  EXPECT_FALSE(pane.part<QPushButton>(QStringLiteral("cc_run"))->isEnabled());
  EXPECT_FALSE(pane.part<QPushButton>(QStringLiteral("cc_clear"))->isEnabled());

  // No preset chosen: the source is taken, nothing runs and Run stays off.
  for (const char* id : {"apple", "spotify_vh", "ytm_normal", "worst"}) pane.click(QStringLiteral("tile_") + id);
  EXPECT_TRUE(pane.model->chosen().empty());
  const QUrl capitals = mixFile("MIX.WAV");
  pane.drop({capitals});
  EXPECT_EQ(pane.model->url(), capitals);
  EXPECT_EQ(pane.runs, 0);
  EXPECT_TRUE(pane.model->busy().isEmpty());
  EXPECT_FALSE(pane.part<QPushButton>(QStringLiteral("cc_run"))->isEnabled());
  EXPECT_TRUE(pane.part(QStringLiteral("presetRow"))->isVisible());
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("sourceName"))->text(), QStringLiteral("MIX.WAV"));

  // Refusals leave the source as it was, with one line each.
  {
    LogCapture log;
    const std::string song = folder() + "/song.mp3";
    std::ofstream(song) << "x";
    pane.drop({QUrl::fromLocalFile(QString::fromStdString(song))});
    pane.drop({QUrl::fromLocalFile(QString::fromStdString(folder()))});
    pane.script.fileAnswers.push_back(QString::fromStdString(folder() + "/take.m4a"));
    pane.click(QStringLiteral("pickSource"));
    EXPECT_EQ(log.startingWith("Codec Check: "),
              (std::vector<std::string>{"Codec Check: MP3 wird nicht als Quelle akzeptiert",
                                        "Codec Check:  wird nicht als Quelle akzeptiert",
                                        "Codec Check: M4A wird nicht als Quelle akzeptiert"}));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Codec Check: MP3 wird nicht als Quelle akzeptiert"));
    EXPECT_EQ(pane.model->url(), capitals);
  }

  // "worst" chosen before "apple": the table's order still holds, and on an
  // FFmpeg without HE-AAC v2 the "worst" row shows its error.
  pane.click(QStringLiteral("tile_worst"));
  pane.click(QStringLiteral("tile_apple"));
  ASSERT_TRUE(pane.part<QPushButton>(QStringLiteral("cc_run"))->isEnabled());
  QTest::keyClick(pane.part<QPushButton>(QStringLiteral("cc_clear")), Qt::Key_R, Qt::ControlModifier);
  // The last progress report empties the status line just before the results arrive.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !pane.model->results().empty() && pane.model->busy().isEmpty(); }));
  EXPECT_EQ(pane.runs, 1);
  EXPECT_EQ(pane.shownIDs(), (std::vector<std::string>{"apple", "worst"}));
  EXPECT_EQ(pane.cell(0, "target"), QStringLiteral("Apple Music"));
  EXPECT_EQ(pane.model->selected(), "apple");
  // Debian's FFmpeg has no HE-AAC v2 encoder.
  if (!pane.model->results()[1].err.empty()) {
    EXPECT_EQ(pane.cell(1, "error"), text("cc_err_codec"));
    EXPECT_EQ(pane.cellColour(1, "error"), severityColor(QStringLiteral("fail")));
    EXPECT_EQ(pane.part<ToolSymbolLabel>(QStringLiteral("verdict"), pane.row(1))->property("symbol").toString(),
              QStringLiteral("xmark.octagon.fill"));
  }
  // The selected row's versions: the source, the coded copy and the difference.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.names().size() == 3; }));
  EXPECT_EQ(pane.player.names(), QStringList({text("cc_slot_orig"), QStringLiteral("Apple Music"),
                                              talvenLocalizedFormat(QStringLiteral("cc_slot_delta"), {24})}));
  EXPECT_GE(pane.player.duration(), 2.0);

  // Clear keeps the choice of presets.
  pane.click(QStringLiteral("cc_clear"));
  EXPECT_TRUE(pane.model->url().isEmpty());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_EQ(pane.model->chosen(), (std::set<std::string>{"apple", "worst"}));
}

TEST(CodecPane, RowsShowTheResultsTextsAndColours) {
  TLVCodecResult over = good("ytm_normal");
  over.overs = 1;
  over.levelShiftDB = -1.234f;
  over.worstSpots.clear();
  Pane pane(std::vector<TLVCodecResult>{broken("apple"), good("spotify_vh"), over}, true);
  pane.drop({mixFile("mix.wav")});
  ASSERT_TRUE(pane.settled());
  ASSERT_EQ(pane.list()->count(), 3);
  // The first row without an error is selected and its versions loaded.
  EXPECT_EQ(pane.model->selected(), "spotify_vh");
  EXPECT_TRUE(pane.list()->item(1)->isSelected());
  EXPECT_EQ(pane.cell(0, "error"), QStringLiteral("no codec"));
  const struct {
    int row;
    const char* cell;
    QString shown;
  } texts[] = {{1, "delta", "-45.0"},  {1, "tp", "-1.50 → -1.25"}, {1, "overs", "0"},
               {1, "kbps", "128"},     {1, "shift", "+0.50"},       {1, "worst", "1.2s · 0.3s · 0.7s"},
               {2, "overs", "1"},      {2, "shift", "-1.23"},       {2, "worst", "—"}};
  for (const auto& each : texts) EXPECT_EQ(pane.cell(each.row, each.cell), each.shown) << each.row << each.cell;
  EXPECT_EQ(pane.cellColour(1, "overs"), themeColor(QStringLiteral("textPrimary")));
  EXPECT_EQ(pane.cellColour(2, "overs"), severityColor(QStringLiteral("fail")));
  const struct {
    int row;
    const char* symbol;
  } marks[] = {{0, "xmark.octagon.fill"}, {1, "checkmark.circle.fill"}, {2, "xmark.octagon.fill"}};
  for (const auto& each : marks)
    EXPECT_EQ(pane.part<ToolSymbolLabel>(QStringLiteral("verdict"), pane.row(each.row))->property("symbol").toString(),
              QLatin1String(each.symbol));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.names().size() == 3; }));
  EXPECT_EQ(pane.player.names()[1], QStringLiteral("Spotify Very High"));
}

TEST(CodecPane, AllRowsFailingSelectsNothingAndShowsThePlaceholder) {
  Pane pane(std::vector<TLVCodecResult>{broken("apple"), broken("worst")}, true);
  pane.drop({mixFile("mix.wav")});
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.list()->count(), 2);
  EXPECT_EQ(pane.model->selected(), "");
  EXPECT_TRUE(pane.list()->selectedItems().isEmpty());
  EXPECT_TRUE(pane.part(QStringLiteral("cc_pick_row"))->isVisible());
  EXPECT_TRUE(pane.player.names().isEmpty());
  // Choosing an error row prepares nothing.
  QTest::mouseClick(pane.list()->viewport(), Qt::LeftButton, {}, pane.list()->visualItemRect(pane.list()->item(1)).center());
  EXPECT_EQ(pane.model->selected(), "worst");
  EXPECT_TRUE(pane.model->busy().isEmpty());
}

TEST(CodecPane, APreparationOvertakenByANewerRowLoadsNothing) {
  Pane pane(std::vector<TLVCodecResult>{good("apple"), good("spotify_vh")}, true);
  pane.gate->hold("apple");
  pane.drop({mixFile("mix.wav")});
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->selected() == "apple"; }));
  EXPECT_EQ(pane.model->busy(), text("cc_preparing"));
  // The user goes on to the next row while the first one is still held.
  QTest::mouseClick(pane.list()->viewport(), Qt::LeftButton, {}, pane.list()->visualItemRect(pane.list()->item(1)).center());
  EXPECT_EQ(pane.model->selected(), "spotify_vh");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.names().size() == 3; }));
  EXPECT_EQ(pane.player.names()[1], QStringLiteral("Spotify Very High"));
  pane.gate->release("apple");
  QTest::qWait(200);
  EXPECT_EQ(pane.player.names()[1], QStringLiteral("Spotify Very High"));
  EXPECT_TRUE(pane.model->busy().isEmpty());
}

TEST(CodecPane, BlindTestLettersKeysAndScore) {
  Pane pane(std::vector<TLVCodecResult>{good("apple")}, true);
  pane.drop({mixFile("mix.wav")});
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.names().size() == 3 && pane.model->busy().isEmpty(); }));
  EXPECT_FALSE(pane.part(QStringLiteral("blindRow"))->isVisible());

  // Without blind mode the arrows are the list's.
  pane.key(Qt::Key_Left);
  EXPECT_EQ(pane.model->blindTries(), 0);

  // B switches the test on: A plays first; the map came from the coin.
  pane.coins = {true, false, false, true};
  pane.key(Qt::Key_B);
  ASSERT_TRUE(pane.model->blind());
  EXPECT_TRUE(pane.part<QCheckBox>(QStringLiteral("cc_blind"))->isChecked());
  EXPECT_EQ(pane.model->blindMap(), (std::array<int, 2>{1, 0}));
  EXPECT_TRUE(pane.part(QStringLiteral("blindRow"))->isVisible());
  EXPECT_EQ(pane.part<QAbstractButton>(QStringLiteral("abSlot1"))->text(),
            talvenLocalizedFormat(QStringLiteral("cc_blind_slot"), {QStringLiteral("A")}));
  EXPECT_EQ(pane.part<QAbstractButton>(QStringLiteral("abSlot2"))->text(),
            talvenLocalizedFormat(QStringLiteral("cc_blind_slot"), {QStringLiteral("B")}));
  // The difference keeps its name and its key.
  EXPECT_EQ(pane.part<QAbstractButton>(QStringLiteral("abSlot3"))->text(),
            talvenLocalizedFormat(QStringLiteral("cc_slot_delta"), {24}));
  pane.key(Qt::Key_3);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 2; }, 5000));
  // A (key 1) with the map [1, 0] plays the coded slot 1, and A is highlighted.
  pane.key(Qt::Key_1);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 1; }, 5000));
  EXPECT_TRUE(pane.part<ABSlotButton>(QStringLiteral("abSlot1"))->selected());
  EXPECT_FALSE(pane.part<ABSlotButton>(QStringLiteral("abSlot2"))->selected());

  // Right (B is the source under [1, 0]), wrong, right: 2 of 3, good.
  QLabel* score = pane.part<QLabel>(QStringLiteral("blindScore"));
  EXPECT_FALSE(score->isVisible());
  {
    LogCapture log;
    pane.key(Qt::Key_Right);
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Codec Check Blindtest: richtig · 1 von 1"));
  }
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("blindMessage"))->text(), text("cc_blind_right"));
  ASSERT_EQ(pane.model->blindMap(), (std::array<int, 2>{0, 1}));
  pane.key(Qt::Key_Right);
  ASSERT_EQ(pane.model->blindMap(), (std::array<int, 2>{0, 1}));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("blindMessage"))->text(), text("cc_blind_wrong"));
  EXPECT_EQ(score->text(), talvenLocalizedFormat(QStringLiteral("cc_blind_score"), {1, 2}));
  EXPECT_EQ(score->palette().color(QPalette::WindowText), themeColor(QStringLiteral("textDim")));
  QTest::mouseClick(pane.part<QPushButton>(QStringLiteral("answerA")), Qt::LeftButton);
  EXPECT_TRUE(score->isVisible());
  EXPECT_EQ(score->text(), talvenLocalizedFormat(QStringLiteral("cc_blind_score"), {2, 3}));
  EXPECT_EQ(score->palette().color(QPalette::WindowText), themeColor(QStringLiteral("ok")));

  // Clear keeps blind mode on with nothing scored.
  pane.click(QStringLiteral("cc_clear"));
  EXPECT_TRUE(pane.model->blind());
  EXPECT_EQ(pane.model->blindTries(), 0);
  EXPECT_EQ(pane.model->blindMap(), (std::array<int, 2>{0, 1}));
}

}  // namespace

}  // namespace codec_check_pane_test
