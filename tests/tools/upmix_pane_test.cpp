// The upmix pane driven as a user drives it, over a held fake render and a
// scripted writer: which sections show in each state, the buttons' enablement,
// drops (the first of three; an empty one refused), the pickers (eleven
// layouts by name, a change renders again, the bit depth never does), the
// meter and share rows at their boundaries, a failed render and a failed
// write, the write's proposed names, listening with 1, 2 and Space, Ctrl+R/E/S
// inside the pane, and a drop mid-run that keeps the old run's result out.
#include "analysis/ab_player.h"
#include "core/jobs.h"
#include "core/reveal.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/upmix/upmix_model.h"
#include "tools/upmix/upmix_pane_rules.h"
#include "tools/upmix/upmix_result_cards.h"
#include "tools/upmix/upmix_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace upmix_pane_test {

namespace {

// Drives a shown upmix pane by clicks, drops and keys, with rendering and writing replaced by
// fakes that record their calls. A drop sets the source, a run calls FakeRender in the background,
// and settle() pumps events until the model is idle; then sections(), the buttons and the labels
// are compared. Most sources are one-byte files, which is enough because the fake looks at the
// path and not at the content. The dialogs, the reveal hook and the job cancel flag belong to the
// whole process, so a Pane takes its hooks down when it goes. A test that holds a render must let
// it go before its Pane ends, since the worker uses the Pane's own fake.
QString touched(const QString& name) {
  const QString folder = QString::fromStdString(testenv::scratchFolder("upmix_pane"));
  QDir().mkpath(folder);
  QFile file(folder + QLatin1Char('/') + name);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  return file.fileName();
}

// A render that answers with a made result once it is let go, and records what it was asked.
struct FakeRender {
  // Atomic because the test's thread changes it while a worker polls it.
  std::atomic<bool> held{false};
  std::atomic<int> calls{0};
  // Plain strings written by the worker, so the tests read them after settle(), when the run is
  // over.
  std::string lastLayout, lastModel;
  // The template for each answer. A test changes it before starting a run, because the worker
  // copies it.
  TLVUpmixResult result;
  std::vector<float> samples;

  TLVUpmixRun operator()(const std::string& path, const std::string& layout, const TLVUpmixModel& model,
                         const TLVUpmixProgress& progress) {
    ++calls;
    lastLayout = layout;
    lastModel = model.id;
    // Sent before the hold, so a test that sees progress 0.6 knows the render is under way and
    // will stay there while held is set.
    progress(QStringLiteral("up_p_place"), 0.6);
    while (held) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A copy, so setting the layout leaves the template as it was.
    TLVUpmixRun run{result, samples};
    run.result.layout = layout;
    // The failing case: no channels, no samples and an error text. The whole path is searched, so
    // a scratch folder with "mono" in its name would fail the render too.
    if (path.find("mono") != std::string::npos) return {TLVUpmixResult{layout, 0, 0, 48000, -144, -144, -144, 0, 0, 0, 0, 0, 0, "one channel"}, {}};
    progress(QString(), 1.0);
    return run;
  }
};

// A complete pane with its services, made anew for each test. The view goes first in the
// destructor, because the model it owns uses the player and the fakes declared here.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  FakeRender render;
  std::vector<std::string> writes;
  std::string writeAnswer;
  // The list of audio backends is empty, so listening is tested without any sound hardware.
  TALVENABPlayer player{TLVABOutput{[] { return std::vector<std::unique_ptr<AudioBackend>>{}; },
                                    NullDevicePace::realTime, {}}};
  // Owned by the view once the constructor sets the parent, so it dangles after view.reset().
  UpmixModel* model = nullptr;
  std::unique_ptr<UpmixView> view;
  QStringList revealed;

  Pane() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    // Records the path instead of opening a window. It captures this Pane, which is why the
    // destructor clears the hook.
    revealInFinder.fill([this](const QString& path) { revealed << path; });
    render.result = TLVUpmixResult::empty("7.1.4");
    // 7.1.4 adds up to 7 + 1 + 4 = 12 channels. The four shares below add up to 100.
    render.result.channels = 12;
    render.result.inPeak = -3;
    render.result.outPeak = -1;
    render.result.frontShare = 50;
    render.result.sideShare = 20;
    render.result.rearShare = 20;
    render.result.topShare = 10;
    // 4800 frames of 12 channels make 57600 values, the count that the write test finds in its
    // record.
    render.samples.assign(12 * 4800, 0.1f);
    UpmixServices services;
    // FakeRender holds atomics and cannot be copied, so the service calls the Pane's own one
    // through this lambda.
    services.render = [this](const std::string& p, const std::string& l, const TLVUpmixModel& m,
                             const TLVUpmixProgress& progress) { return render(p, l, m, progress); };
    services.write = [this](const std::vector<float>& samples, int channels, const std::string& path, int bits,
                            double) {
      // One line per write: path, channels, bits and number of samples, parted by spaces. The
      // sample rate is not recorded.
      writes.push_back(path + " " + std::to_string(channels) + " " + std::to_string(bits) + " " +
                       std::to_string(samples.size()));
      // Empty means the write succeeded; any other text is the error that the pane shows.
      return writeAnswer;
    };
    model = new UpmixModel(player, services);
    view = std::make_unique<UpmixView>(*model);
    model->setParent(view.get());
    testenv::showPane(*view, QSize(1100, 900));
    view->setFocus();
  }
  ~Pane() {
    // Done before the hooks are taken down, so the view and its model still have them while they
    // are being destroyed.
    view.reset();
    revealInFinder.clear();
    setTalvenDialogs(nullptr);
  }
  template <class Widget = QWidget>
  Widget* part(const QString& name) const {
    return testenv::part<Widget>(*view, name);
  }
  // A widget counts as visible only if its parents are too, so a part inside a hidden card counts
  // as hidden.
  bool shows(const QString& name) const { return part(name)->isVisible(); }
  bool enabled(const char* button) const { return part<QPushButton>(QLatin1String(button))->isEnabled(); }
  void click(const char* button) const { QTest::mouseClick(part<QPushButton>(QLatin1String(button)), Qt::LeftButton); }
  bool drop(const QStringList& paths) { return testenv::dropOn(*view, testenv::fileURLs(paths)); }
  bool settle() {
    // An idle model passes at once. The tests therefore count on a click or a choice having made
    // the model busy by the time it returns. The limit is 20 seconds.
    return testenv::processEventsUntil([this] { return model->busy().isEmpty(); }, 20000);
  }
  // The sections between the header and the button row that show.
  std::string sections() const {
    std::string shown;
    // The words come out in the order of this list, whatever the order on screen, so the expected
    // strings have to follow it.
    for (const char* name : {"ToolDropZone", "settingsCard", "readyNote", "sharesCard", "meterRow", "abListen",
                             "errorBanner", "jobBar"}) {
      bool visible = false;
      // The drop zone and the job bar are found by class name, the other sections by object name.
      if (std::string(name) == "ToolDropZone") {
        for (QWidget* child : view->findChildren<QWidget*>())
          if (child->inherits("ToolDropZone")) visible = child->isVisible();
      } else if (std::string(name) == "jobBar") {
        for (QWidget* child : view->findChildren<QWidget*>())
          if (child->inherits("TALVENJobBar")) visible = child->isVisible();
      } else {
        visible = shows(QLatin1String(name));
      }
      if (visible) shown += std::string(shown.empty() ? "" : " ") + name;
    }
    return shown;
  }
};

}  // namespace

TEST(UpmixPane, SectionsAndButtonsFollowTheState) {
  Pane pane;
  EXPECT_EQ(pane.sections(), "ToolDropZone");
  EXPECT_TRUE(pane.enabled("up_pick"));
  // The button's name is added to the message, since the loop would not show which one failed.
  for (const char* off : {"cc_clear", "sd_json", "up_write", "cc_run"}) EXPECT_FALSE(pane.enabled(off)) << off;
  // Without a source the pickers start nothing.
  pane.model->setLayout("5.1");
  EXPECT_EQ(pane.render.calls, 0);

  // Three files dropped: the first is the source; an empty drop is refused.
  const QString song = touched(QStringLiteral("song.wav"));
  EXPECT_TRUE(pane.drop({song, touched(QStringLiteral("b.wav")), touched(QStringLiteral("c.wav"))}));
  EXPECT_FALSE(pane.drop({}));
  EXPECT_EQ(pane.model->url(), QUrl::fromLocalFile(song));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("upmixFile"))->text(), QStringLiteral("song.wav"));
  EXPECT_EQ(pane.sections(), "settingsCard readyNote");
  // A drop by itself starts no render; that takes the run button.
  EXPECT_EQ(pane.render.calls, 0);
  EXPECT_TRUE(pane.enabled("cc_run"));
  EXPECT_TRUE(pane.enabled("cc_clear"));
  EXPECT_FALSE(pane.enabled("sd_json"));

  // Running: the job bar shows the engine's stage; the run button waits.
  pane.render.held = true;
  pane.click("cc_run");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->prog() == 0.6; }));
  EXPECT_EQ(pane.model->busy(), QStringLiteral("up_p_place"));
  // The ready note gives way to the job bar while the settings stay in view.
  EXPECT_EQ(pane.sections(), "settingsCard jobBar");
  EXPECT_FALSE(pane.enabled("cc_run"));
  pane.render.held = false;
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.render.lastLayout, "5.1");
  EXPECT_EQ(pane.sections(), "settingsCard sharesCard meterRow abListen");
  EXPECT_TRUE(pane.enabled("sd_json"));
  EXPECT_TRUE(pane.enabled("up_write"));

  // The bit depth renders nothing; layout and model render again at once.
  auto* bits = pane.part<QComboBox>(QStringLiteral("dp_bits"));
  bits->setCurrentIndex(2);
  // Setting the index from code doesn't emit activated, which Qt keeps for a user's choice, so the
  // test emits it itself.
  Q_EMIT bits->activated(2);
  EXPECT_EQ(pane.model->bits(), 32);
  // Still the one render from the run button.
  EXPECT_EQ(pane.render.calls, 1);
  auto* models = pane.part<QComboBox>(QStringLiteral("up_model"));
  ASSERT_EQ(models->count(), 4);
  EXPECT_EQ(models->itemData(1).toString(), QStringLiteral("fastda"));
  models->setCurrentIndex(1);
  Q_EMIT models->activated(1);
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.render.calls, 2);
  EXPECT_EQ(pane.render.lastModel, "fastda");
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("upmixNote"))->text().toStdString(),
            TLVUpmixModel::byID("fastda").note);

  // A new source hides the results and shows the ready row; the choices stay.
  pane.drop({touched(QStringLiteral("next.wav"))});
  // The finished result is dropped with its source, and no new render starts until the button is
  // pressed.
  EXPECT_EQ(pane.sections(), "settingsCard readyNote");
  EXPECT_EQ(pane.model->layout(), "5.1");
  EXPECT_EQ(pane.model->modelID(), "fastda");
  EXPECT_EQ(pane.model->bits(), 32);

  // A render that fails shows its error; nothing to write.
  pane.drop({touched(QStringLiteral("mono.wav"))});
  pane.click("cc_run");
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.sections(), "settingsCard errorBanner");
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("errorText"))->text(), QStringLiteral("one channel"));
  EXPECT_FALSE(pane.enabled("up_write"));

  // Clear: back to the drop zone; layout, model and depth stay.
  pane.click("cc_clear");
  EXPECT_EQ(pane.sections(), "ToolDropZone");
  EXPECT_EQ(pane.model->layout(), "5.1");
  EXPECT_EQ(pane.model->bits(), 32);
  EXPECT_FALSE(pane.enabled("cc_run"));
}

// A render cut short (by another, by "clear", by closing the pane) still ends
// its shared job: while one stayed open, the next job never cleared an earlier
// cancel and every later tool job stopped at once.
TEST(UpmixPane, ARenderCutShortEndsItsJob) {
  // Asks for a cancel, then opens a new job. With no other job open, the new one clears the
  // request and this returns false; true means that an earlier job was left open. The flag is read
  // while the new job is still open.
  const auto cancelOutlivesANewJob = [] {
    requestJobCancel();
    const TALVENJobScope next;
    return jobCancelRequested.load();
  };
  const std::vector<std::pair<const char*, std::function<void(Pane&)>>> cuts{
      {"another render", [](Pane& pane) { pane.model->setLayout("5.1"); }},
      {"clear", [](Pane& pane) { pane.click("cc_clear"); }},
      {"a new source", [](Pane& pane) { pane.drop({touched(QStringLiteral("other.wav"))}); }},
      {"closing the pane", [](Pane& pane) { pane.view.reset(); }},
  };
  for (const auto& [what, cut] : cuts) {
    {
      Pane pane;
      pane.drop({touched(QStringLiteral("song.wav"))});
      // Still held during the cut, so the cut hits a render that is really running. With a new
      // layout, the second render waits at the same flag.
      pane.render.held = true;
      pane.click("cc_run");
      ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->prog() == 0.6; })) << what;
      cut(pane);
      pane.render.held = false;
      // Every render returns before its fake goes, and its result reaches the main thread.
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
    // Checked after the pane is gone, so the job has had both the cut and the teardown to end in.
    EXPECT_FALSE(cancelOutlivesANewJob()) << what;
  }
}

TEST(UpmixPane, TheLayoutPickerOffersElevenLayoutsByName) {
  Pane pane;
  pane.drop({touched(QStringLiteral("song.wav"))});
  auto* layouts = pane.part<QComboBox>(QStringLiteral("up_layout"));
  ASSERT_EQ(layouts->count(), 11);
  // Stereo is not offered as a target: findData gives -1 for a missing entry.
  EXPECT_EQ(layouts->findData(QStringLiteral("2.0")), -1);
  EXPECT_EQ(layouts->currentData().toString(), QStringLiteral("7.1.4"));
  // Entries are found by the layout's id, while the text is its display name.
  EXPECT_EQ(layouts->itemText(layouts->findData(QStringLiteral("auro9.1"))), QStringLiteral("Auro-3D 9.1"));
  EXPECT_EQ(layouts->itemText(layouts->findData(QStringLiteral("22.2"))), QStringLiteral("NHK 22.2"));
  EXPECT_EQ(pane.part<QComboBox>(QStringLiteral("dp_bits"))->currentText(), QStringLiteral("24"));
  const int at = layouts->findData(QStringLiteral("22.2"));
  layouts->setCurrentIndex(at);
  Q_EMIT layouts->activated(at);
  // Choosing a layout with a source loaded renders at once, even though the run button was not
  // pressed here.
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.render.lastLayout, "22.2");
}

TEST(UpmixPane, MeterAndShareRowsAtTheirBoundaries) {
  // Fills in the four values the meter row is judged by; the texts and tones below follow the same
  // order.
  const auto meter = [](float in, float out, float trim, float fold) {
    TLVUpmixResult r;
    r.inPeak = in;
    r.outPeak = out;
    r.trimApplied = trim;
    r.foldDelta = fold;
    return r;
  };
  // The rows sit on and just past the limits: output peak -0.1 is ok and -0.09 warns, trim -1 is
  // ok and -1.01 warns, fold -2 and +2 are ok while -2.01 and 2.5 warn. The input peak stays ok
  // even at 3. An output of 0 warns but gives up_v_ok, and 0.01 gives up_v_clip, although the fold
  // in that row is past its limit too. Trim and fold carry a plus sign from zero up; the peaks
  // don't.
  const struct {
    TLVUpmixResult result;
    const char* texts[4];
    const char* tones[4];
    const char* verdict;
  } meters[] = {
      {meter(-0.1f, -0.1f, -1, 2), {"-0.10 dB", "-0.10 dB", "-1.00 dB", "+2.00 dB"}, {"ok", "ok", "ok", "ok"}, "up_v_ok"},
      {meter(3, -0.09f, -1.01f, -2.01f), {"3.00 dB", "-0.09 dB", "-1.01 dB", "-2.01 dB"}, {"ok", "warn", "warn", "warn"},
       "up_v_shifted"},
      {meter(0, 0, 0, -2), {"0.00 dB", "0.00 dB", "+0.00 dB", "-2.00 dB"}, {"ok", "warn", "ok", "ok"}, "up_v_ok"},
      {meter(0, 0.01f, 0, 2.5f), {"0.00 dB", "0.01 dB", "+0.00 dB", "+2.50 dB"}, {"ok", "warn", "ok", "warn"},
       "up_v_clip"},
  };
  for (const auto& row : meters) {
    const auto cells = upmixMeterCells(row.result);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(cells[i].value, row.texts[i]) << i;
      EXPECT_STREQ(cells[i].tone, row.tones[i]) << row.texts[i];
    }
    EXPECT_STREQ(upmixVerdictKey(row.result), row.verdict);
  }

  // Front is ok from 40 up, rear up to 35 and top from 2 up; side stays ok at 0 and at 90. The
  // tone is taken from the exact value and the text from the rounded one, so 39.9 reads 40% and
  // still warns.
  const struct {
    float front, side, rear, top;
    const char* tones[4];
    const char* texts[4];
  } shares[] = {
      {40, 23, 35, 2, {"ok", "ok", "ok", "ok"}, {"40%", "23%", "35%", "2%"}},
      {39.9f, 90, 35.1f, 1.9f, {"warn", "ok", "warn", "warn"}, {"40%", "90%", "35%", "2%"}},
      {39.6f, 0, 120, -5, {"warn", "ok", "warn", "warn"}, {"40%", "0%", "120%", "-5%"}},
  };
  for (const auto& row : shares) {
    TLVUpmixResult r;
    r.frontShare = row.front;
    r.sideShare = row.side;
    r.rearShare = row.rear;
    r.topShare = row.top;
    const auto rows = upmixShareRows(r);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_STREQ(rows[i].tone, row.tones[i]) << row.texts[i];
      EXPECT_EQ(upmixShareText(rows[i].share), row.texts[i]);
    }
  }
  // The fill is the share divided by 100 and kept between 0 and 1: 120 gives 1 and -1 gives 0. A
  // share that is not a number gives an empty bar.
  const struct {
    float share;
    double fill;
  } fills[] = {{120, 1}, {100, 1}, {50, 0.5}, {0, 0}, {-1, 0}, {std::nanf(""), 0}};
  for (const auto& f : fills) EXPECT_EQ(upmixShareFill(f.share), f.fill) << f.share;

  // The pane shows them so: a warning row's symbol and percentage, the header's count and layout.
  Pane pane;
  // Changed before the run, because the fake copies its result when it answers.
  pane.render.result.frontShare = 39.6f;
  pane.render.result.rearShare = 120;
  pane.render.result.outPeak = 0.5f;
  pane.drop({touched(QStringLiteral("song.wav"))});
  pane.click("cc_run");
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("pct_up_s_front"))->text(), QStringLiteral("40%"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("pct_up_s_front"))->property("tone").toString(), QStringLiteral("warn"));
  // The bar keeps the share as it came; the limit applies to the fill that is drawn.
  EXPECT_EQ(pane.part<UpmixShareBar>(QStringLiteral("bar_up_s_rear"))->share(), 120.0f);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("up_channels"))->text(), QStringLiteral("12 channels · 7.1.4"));
  // The output peak of 0.5 is above 0, so the verdict is the clipping one, and its tone is fail
  // where the meter cell would warn.
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("value_up_m_verdict"))->text(), QStringLiteral("Clips"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("value_up_m_verdict"))->property("tone").toString(), QStringLiteral("fail"));
}

TEST(UpmixPane, WritingProposesTheNameRevealsTheFileAndShowsAFailure) {
  // The layout is added to the source's name without its dots, so 7.1.4 becomes 714 and auro11.1
  // becomes auro111.
  const struct {
    const char* layout;
    const char* name;
  } names[] = {{"7.1.4", "song_714.wav"}, {"22.2", "song_222.wav"}, {"auro11.1", "song_auro111.wav"}};
  for (const auto& n : names)
    EXPECT_EQ(upmixFileName(QUrl::fromLocalFile(QStringLiteral("/x/song.wav")), n.layout), QLatin1String(n.name));

  Pane pane;
  pane.drop({touched(QStringLiteral("song.wav"))});
  pane.click("cc_run");
  ASSERT_TRUE(pane.settle());
  const QString target = QString::fromStdString(testenv::scratchFolder("upmix_pane")) + QStringLiteral("/song_714.wav");
  // Set after the Pane is built; the dialogs read the Pane's own script, so the next panel gets
  // this answer.
  pane.script.fileAnswers = {target};
  pane.click("up_write");
  ASSERT_TRUE(pane.settle());
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(pane.script.savePanelsShown[0].proposedName, QStringLiteral("song_714.wav"));
  EXPECT_EQ(pane.script.savePanelsShown[0].nameFilters, QStringList{QStringLiteral("*.wav")});
  ASSERT_EQ(pane.writes.size(), 1u);
  // 12 channels, the default 24 bits, and 12 × 4800 = 57600 samples.
  EXPECT_EQ(pane.writes[0], target.toStdString() + " 12 24 57600");
  EXPECT_EQ(pane.revealed, QStringList{target});

  // A cancelled panel writes nothing; a failed write shows its text and can be tried again.
  pane.script.fileAnswers = {std::nullopt};
  pane.click("up_write");
  // Compared without settle(), since a cancelled panel starts no job.
  EXPECT_EQ(pane.writes.size(), 1u);
  pane.writeAnswer = "The upmix file could not be written.";
  pane.script.fileAnswers = {target};
  pane.click("up_write");
  ASSERT_TRUE(pane.settle());
  // The error takes the place of the result cards, but the result itself is kept, which is why
  // both buttons below stay enabled.
  EXPECT_EQ(pane.sections(), "settingsCard errorBanner");
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("errorText"))->text(), QStringLiteral("The upmix file could not be written."));
  EXPECT_TRUE(pane.enabled("up_write"));
  EXPECT_TRUE(pane.enabled("sd_json"));
  // Still the first write's file: a failed write reveals nothing.
  EXPECT_EQ(pane.revealed.size(), 1);
}

TEST(UpmixPane, KeysInsideThePaneListenRunWriteAndSaveTheReport) {
  Pane pane;
  const QString song = QString::fromStdString(testenv::scratchFolder("upmix_pane")) + QStringLiteral("/tone.wav");
  // Listening needs a source that can be decoded, so this one is real audio and the test needs sox
  // installed. 0.1 seconds at 48000 Hz is 4800 frames, as long as the fake's render.
  testenv::run("sox -n -r 48000 -c 2 -b 24 '" + song.toStdString() + "' synth 0.1 sine 440 gain -20");
  pane.drop({song});
  // A combo box reacts to digits and Space itself, so focus here checks that the pane's keys come
  // first.
  QWidget& focus = *pane.part<QComboBox>(QStringLiteral("up_layout"));
  focus.setFocus();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return focus.hasFocus(); }, 5000));
  QTest::keyClick(&focus, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.render.calls, 1);
  ASSERT_TRUE(pane.model->done());

  // Listening: the source and the fold-down, by their digits and Space.
  if (!pane.player.names().isEmpty()) pane.player.load({}, 2, 48000);
  pane.click("rf_load_audio");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.names().size() == 2; }));
  EXPECT_EQ(pane.player.names(), (QStringList{QStringLiteral("Original"), QStringLiteral("Fold-down")}));
  EXPECT_EQ(pane.part<ABSlotButton>(QStringLiteral("abSlot2"))->text(), QStringLiteral("Fold-down"));
  focus.setFocus();
  // The player publishes its slot on the main thread's next turn.
  QTest::keyClick(&focus, Qt::Key_2);
  // Slots count from 0, so key 2 selects slot 1.
  EXPECT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 1; }, 5000));
  QTest::keyClick(&focus, Qt::Key_1);
  EXPECT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 0; }, 5000));
  QTest::keyClick(&focus, Qt::Key_Space);
  EXPECT_TRUE(pane.player.playing());
  QTest::keyClick(&focus, Qt::Key_Space);
  EXPECT_FALSE(pane.player.playing());
  // The scrub past the end stops at the last frame.
  auto* slider = pane.part<QSlider>(QStringLiteral("abSlider"));
  slider->setValue(slider->maximum());
  // Strictly less: the position stops on a frame that exists and not on the end itself.
  EXPECT_LT(pane.player.position(), pane.player.duration());
  EXPECT_TRUE(pane.part<QLabel>(QStringLiteral("abPosition"))->text().endsWith(QStringLiteral(" s")));

  // Ctrl+S: the report's panel, not the package's.
  const QString report = QString::fromStdString(testenv::scratchFolder("upmix_pane")) + QStringLiteral("/r.json");
  pane.script.fileAnswers = {report};
  QTest::keyClick(&focus, Qt::Key_S, Qt::ControlModifier);
  // One panel in all, so Ctrl+S did not open the write's panel as well.
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(pane.script.savePanelsShown[0].proposedName, QStringLiteral("talven_upmix.json"));
  // The report really is written to disk, unlike the audio, which goes to the fake writer.
  EXPECT_TRUE(QFile::exists(report));
  // Ctrl+E: the write's panel.
  pane.script.fileAnswers = {std::nullopt};
  QTest::keyClick(&focus, Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(pane.script.savePanelsShown.size(), 2u);
  // The default layout 7.1.4 gives the 714.
  EXPECT_EQ(pane.script.savePanelsShown[1].proposedName, QStringLiteral("tone_714.wav"));
  // A run stops the playback; the slots stay.
  pane.player.start();
  QTest::keyClick(&focus, Qt::Key_R, Qt::ControlModifier);
  // Checked before settle(), so the playback has to stop when the run starts and not when it ends.
  EXPECT_FALSE(pane.player.playing());
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.player.names().size(), 2);
}

TEST(UpmixPane, ADropMidRunKeepsTheOldRunsResultOut) {
  Pane pane;
  pane.drop({touched(QStringLiteral("first.wav"))});
  pane.render.held = true;
  pane.click("cc_run");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->prog() == 0.6; }));
  pane.drop({touched(QStringLiteral("second.wav"))});
  // The model is idle at once although the old worker is still held, so a new source doesn't wait
  // for the old render.
  EXPECT_TRUE(pane.model->busy().isEmpty());
  EXPECT_TRUE(pane.enabled("cc_run"));
  pane.render.held = false;
  // The old run ends in the background; nothing of it reaches the pane.
  QTest::qWait(200);
  EXPECT_FALSE(pane.model->done());
  EXPECT_TRUE(pane.model->out().empty());
  // The old run's result would have brought 12 channels.
  EXPECT_EQ(pane.model->res().channels, 0);
  EXPECT_EQ(pane.sections(), "settingsCard readyNote");
}

}  // namespace upmix_pane_test
