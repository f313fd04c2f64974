// The reference-plus pane driven as a user drives it, over made-up
// comparisons whose figures must be exact and over the program's engine on
// small files: the states of the slots, buttons and runs; the profile box;
// the lanes, fold card and findings with their marking; the exports; and a
// comparison cleared while it runs, which never shows its result.
#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "core/open_hooks.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/severity.h"
#include "tools/reference/refplus_findings.h"
#include "tools/reference/refplus_fold_card.h"
#include "tools/reference/refplus_model.h"
#include "tools/reference/refplus_slot.h"
#include "tools/reference/refplus_structure.h"
#include "tools/reference/refplus_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace refplus_pane_test {

namespace {

std::string folder() { return testenv::scratchFolder("refplus_pane"); }

// The files named this way need not exist when the pane has a made-up answer, because that answer
// never opens them.
QUrl fileURL(const std::string& name) { return QUrl::fromLocalFile(QString::fromStdString(folder() + "/" + name)); }

TLVRefSegment segment(double start, double end, const char* state) {
  TLVRefSegment s;
  s.start = start;
  s.end = end;
  s.state = state;
  return s;
}

// A segment of -1 means that the finding belongs to no section.
TLVRefNote note(int64_t segment, const char* severity, const char* headline, const char* suggestion) {
  TLVRefNote n;
  n.segment = segment;
  n.severity = severity;
  n.headline = headline;
  // Long on purpose, so that the text has to wrap and the card heights can be tested.
  n.body = "The section carries more low mids than the matching section of the reference, which makes it sound "
           "thicker and less clear than it should at this point of the song.";
  n.suggestion = suggestion;
  return n;
}

// A 7.1.4 comparison: four own sections, three of the reference, six findings
// (two on section 2), and a fold.
TLVRefPlusResult surroundResult() {
  TLVRefPlusResult r;
  // The own lane lasts 60 s and the reference 55 s, so the two have different lengths.
  r.mine = {segment(0, 10, "thin"), segment(10, 20, "mid"), segment(20, 40, "peak"), segment(40, 60, "full")};
  r.refs = {segment(0, 30, "mid"), segment(30, 50, "peak"), segment(50, 55, "empty")};
  // The order matters: the cards appear in it, and the marking test clicks cards by index. Cards 1
  // and 2 belong to section 2, card 4 to none. The second note of section 2 has no suggestion.
  r.notes = {note(0, "warn", "0:00–0:10: thin section", "Cut the low mids between 180 and 700 Hz."),
             note(2, "warn", "0:20–0:40: peak section", "Add air above 9 kHz with a gentle shelf."),
             note(2, "ok", "0:20–0:40: peak section", ""),
             note(-1, "warn", "Little contrast between sections", ""),
             note(-1, "fail", "The stereo fold clips", "Lower the mix or limit it before it is folded to stereo."),
             note(-1, "warn", "Much energy in the LFE", "Keep the essential low end in the main channels.")};
  TLVRefFold fold;
  fold.channels = 12;
  fold.layout = "7.1.4";
  fold.foldLevelDB = -2.345f;
  fold.bassGainDB = 2.8f;  // under the default's 3 dB, over the club profile's 2.5
  fold.foldPeakDB = 0.4f;
  // Just above the limit of -1, so this tile warns.
  fold.foldTruePeak = -0.99f;
  fold.correlation = 0.734f;
  // Turns the peak tile's severity into "fail".
  fold.clipRisk = true;
  fold.bedShare = 37.6f;
  fold.heightShare = 4.5f;  // over the default's 4 %, under the club profile's 5
  fold.lfeShare = 15;       // over the default's 12 %, under the club profile's 20
  r.fold = fold;
  // The header's badge follows this count and not the fold's own, so the layout test changes only
  // this one.
  r.channels = 12;
  return r;
}

using Answer = std::function<TLVRefPlusResult(const std::string& mine, const std::string& ref,
                                              const TLVRefPlusProgress& progress)>;

// Captures the result by value, so the answer stays valid after the test's local copy is gone and
// gives the same result to every run.
Answer answering(TLVRefPlusResult result) {
  return [result](const std::string&, const std::string&, const TLVRefPlusProgress&) { return result; };
}

struct Pane {
  // Declared first so that the language is set before the view builds its texts, and restored only
  // after everything below is gone.
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  // Counts the runs started and `finished` those answered. Both are atomic because the runs are
  // off the main thread while the test reads them.
  std::atomic<int> runs{0};
  std::atomic<int> finished{0};
  // While true, a run waits inside its answer, which lets a test look at the pane in the middle of
  // a comparison.
  std::atomic<bool> held{false};
  std::vector<std::pair<std::string, std::string>> files;  // of each run, main thread only after settling
  std::mutex filesLock;
  // Not owned through this pointer: the view becomes its parent in the constructor.
  ReferencePlusModel* model = nullptr;
  std::unique_ptr<ReferencePlusView> view;

  // Each run's result carries its number as mineSeconds, so that the test
  // knows which run it shows.
  explicit Pane(Answer answer) {
    // The dialogs work on this pane's script, so answers that a test adds later are still found.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    model = new ReferencePlusModel(
        TALVENRefProfileStore::shared(), nullptr,
        [this, answer](const std::string& mine, const std::string& ref, const TLVRefPlusProgress& progress) {
          // Numbers start at 1, and each run keeps its own even if another one starts meanwhile.
          const int run = ++runs;
          {
            const std::lock_guard<std::mutex> lock(filesLock);
            // Under the lock because two runs can overlap, for example after quick profile
            // changes.
            files.emplace_back(mine, ref);
          }
          while (held) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          TLVRefPlusResult result = answer(mine, ref, progress);
          // Replaces whatever the answer put there, also when the program's own engine is used.
          result.mineSeconds = run;
          // Counted before the result is handed back, so `finished` equal to `runs` does not yet
          // mean that the pane shows it.
          ++finished;
          return result;
        });
    view = std::make_unique<ReferencePlusView>(*model);
    // Deleting the view now deletes the model too, which is why the destructor only resets the
    // view.
    model->setParent(view.get());
    testenv::showPane(*view, QSize(1100, 800));
  }
  ~Pane() {
    // Has to come before the wait: a held run would otherwise keep sleeping and never finish.
    held = false;
    // The runs use this object's counters, lock and file list, so they must have ended before
    // those members are destroyed.
    testenv::processEventsUntil([this] { return finished == runs; });
    // The view goes while the scripted dialogs are still installed; only then are they taken away.
    view.reset();
    setTalvenDialogs(nullptr);
  }
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    // Searches the whole view unless another widget is given.
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  // Qt counts a widget as visible only if its parents are shown too, so a part inside a hidden
  // section is reported as hidden.
  bool shows(const char* name) const { return part(QLatin1String(name))->isVisible(); }
  bool enabled(const char* button) const { return part<QPushButton>(QLatin1String(button))->isEnabled(); }
  void click(const char* button) const { testenv::click(*view, QLatin1String(button)); }
  // A key as the user presses it with the focus inside the pane.
  void key(Qt::Key key) const {
    // This button is enabled even in the empty pane, so the keys can be sent before any file is
    // chosen.
    QTest::keyClick(part<QPushButton>(QStringLiteral("rp_export_profile")), key, Qt::ControlModifier);
  }
  RefPlusFileSlot* slot(const char* key) const { return part<RefPlusFileSlot>(QLatin1String(key) + QStringLiteral("_slot")); }
  // As the window system delivers a drop on a slot; whether it was taken.
  bool drop(const char* key, const QList<QUrl>& urls) const {
    return testenv::dropOn(*slot(key), urls);
  }
  void choose(const char* key, const QUrl& file) {
    // The answer must be queued before the click, since the panel opened by the click takes it.
    script.fileAnswers.push_back(file.toLocalFile());
    QTest::mouseClick(&slot(key)->chooseButton(), Qt::LeftButton);
  }
  // Every run started has shown its result.
  bool settled() const {
    // An idle model alone is not enough, as an older result may still be shown; the number carried
    // in mineSeconds has to be that of the latest run. A run that was cleared never gets there, so
    // the test for it waits on other conditions.
    return testenv::processEventsUntil(
        [this] { return model->busy().isEmpty() && int(model->res().mineSeconds) == runs; });
  }
  QString badge() const {
    // Gives an empty string for a hidden badge, so a test can compare one value for both text and
    // visibility.
    return shows("layoutBadge") ? part<QLabel>(QStringLiteral("layoutName"))->text() : QString();
  }
  std::vector<RefPlusSegmentBlock*> ownBlocks() const { return part<RefPlusSegmentLane>(QStringLiteral("mineLane"))->blocks(); }
  std::vector<RefPlusFindingCard*> cards() const {
    return part<RefPlusFindingsSection>(QStringLiteral("findingsSection"))->cards();
  }
  // The name is built from the label, whether that is a language key or a literal text such as
  // dBTP.
  RefPlusFoldTile& tile(const char* label) const { return *part<RefPlusFoldTile>(QLatin1String(label) + QStringLiteral("_tile")); }
  RefPlusShareBar& bar(const char* label) const { return *part<RefPlusShareBar>(QLatin1String(label) + QStringLiteral("_bar")); }
  QComboBox& picker() const { return *part<QComboBox>(QStringLiteral("profilePicker")); }
  // Chooses a profile by keys in the picker, as the user does.
  void pickProfile(const QString& id) const {
    QComboBox& box = picker();
    const int index = box.findData(id);
    // An ASSERT in a helper ends only the helper; the calling test goes on with the profile
    // unchanged.
    ASSERT_GE(index, 0) << id.toStdString();
    box.setFocus();
    // Each key moves one row and so selects every profile on the way. With both files chosen that
    // can start several runs. The guard limits the steps to the number of rows, so a key without
    // effect cannot loop forever.
    for (int guard = 0; guard < box.count() && box.currentIndex() != index; ++guard)
      QTest::keyClick(&box, box.currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
};

// A custom profile file in the profiles folder while it lives, the store reloaded.
struct CustomProfile {
  QString file = TALVENRefProfileStore::profilesFolder() + QStringLiteral("/pane_hall.json");
  // With `load` false the file lies in the folder but the store does not know it yet, which the
  // test of the reload button needs.
  explicit CustomProfile(bool load = true) {
    const nlohmann::json custom = {{"id", "pane_hall"}, {"name", "Concert Hall"}, {"schema", "1"},
                                   {"note", "Wide, quiet and with room for the height channels."}};
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(custom.dump()));
    // Closed before the store reloads, so that it reads the complete text.
    out.close();
    if (load) TALVENRefProfileStore::shared().loadAll();
  }
  ~CustomProfile() {
    // The file has to go first; reloading before that would bring the profile back.
    QFile::remove(file);
    TALVENRefProfileStore::shared().loadAll();
  }
};

// Two seconds of noise in each channel.
QUrl noiseFile(const std::string& name, int channels) {
  std::vector<float> wave(96000);
  // A fixed seed gives the same samples in every run of the test.
  unsigned seed = 5;
  for (float& x : wave) {
    seed = seed * 1664525u + 1013904223u;
    // The shift leaves 23 bits, 0 to 8388607. Taking off 4194304 centres them, dividing by 8388608
    // gives -0.5 to just under 0.5, and the factor brings the amplitude to at most 0.15. The
    // unsigned multiplication above wraps by definition.
    x = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * 0.3f;
  }
  const std::string path = folder() + "/" + name;
  // Every channel gets a copy of the same wave.
  testenv::writeFloatWav(path, std::vector<std::vector<float>>(size_t(channels), wave));
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

}  // namespace

TEST(RefPlusPane, EmptyItDisablesThreeButtonsAndCtrlEStillExportsTheDefaultProfile) {
  Pane pane(answering(surroundResult()));
  for (const char* button : {"cc_clear", "sd_json", "cc_run"}) EXPECT_FALSE(pane.enabled(button)) << button;
  EXPECT_TRUE(pane.enabled("rp_export_profile"));
  for (const char* hidden : {"layoutBadge", "errorBanner", "structureSection", "foldCard", "findingsSection", "statusLine"})
    EXPECT_FALSE(pane.shows(hidden)) << hidden;
  EXPECT_EQ(pane.slot("rp_yours")->shownText(), talvenLocalized(QStringLiteral("rp_drop_slot")));
  EXPECT_EQ(pane.slot("rp_theirs")->shownText(), talvenLocalized(QStringLiteral("rp_drop_slot")));
  EXPECT_EQ(pane.model->profileID(), "default");

  const std::string exported = folder() + "/exported.json";
  const std::string written = folder() + "/written.json";
  // Removes what an earlier run may have left, so the file compared below is the one exported now.
  QFile::remove(QString::fromStdString(exported));
  pane.script.fileAnswers.push_back(QString::fromStdString(exported));
  pane.key(Qt::Key_E);
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  // The proposed name is the profile's id with the extension.
  EXPECT_EQ(pane.script.savePanelsShown[0].proposedName, QStringLiteral("default.json"));
  EXPECT_EQ(pane.script.savePanelsShown[0].nameFilters, QStringList{QStringLiteral("*.json")});
  // The store writes the same profile directly, as the judge for the pane's export.
  ASSERT_TRUE(TALVENRefProfileStore::writeProfile(TALVENRefProfileStore::shared().findProfile("default"),
                                                  QString::fromStdString(written)));
  // jq compares the parsed values, so the order of keys and the spacing do not matter. Each file
  // is read into an array, hence the `[0]`.
  EXPECT_EQ(testenv::commandOutput("jq -n --slurpfile a '" + exported + "' --slurpfile b '" + written +
                                   "' '$a == $b and $a[0].id == \"default\"'"),
            "true\n");
  // A cancelled panel writes nothing; the report and the run have nothing to act on.
  QFile::remove(QString::fromStdString(exported));
  pane.script.fileAnswers.push_back(std::nullopt);
  pane.key(Qt::Key_E);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(exported)));
  pane.key(Qt::Key_S);
  pane.key(Qt::Key_R);
  // The two panels are those of the two exports. Ctrl+S and Ctrl+R opened none and started
  // nothing, like their disabled buttons.
  EXPECT_EQ(pane.script.savePanelsShown.size(), 2u);
  EXPECT_EQ(pane.runs, 0);
}

TEST(RefPlusPane, OneFileRunsNothingTheSecondRunsAtOnceAndEveryNewFileRunsAgainUnmarked) {
  Pane pane(answering(surroundResult()));
  // Of three files dropped on the own slot the first is taken; nothing runs with one file.
  const QUrl mix = fileURL("Final Mix.wav");
  ASSERT_TRUE(pane.drop("rp_yours", {mix, fileURL("Second.wav"), fileURL("Third.wav")}));
  EXPECT_EQ(pane.model->mineURL(), mix);
  EXPECT_EQ(pane.slot("rp_yours")->shownText(), QStringLiteral("Final Mix.wav"));
  // A drop without files is refused.
  EXPECT_FALSE(pane.drop("rp_theirs", {}));
  EXPECT_TRUE(pane.enabled("cc_clear"));
  EXPECT_FALSE(pane.enabled("cc_run"));
  // Gives a run started by mistake the time to show up before the count is checked.
  QTest::qWait(50);
  EXPECT_EQ(pane.runs, 0);

  // The reference by the panel (one audio file) starts the comparison without Run.
  pane.held = true;
  pane.choose("rp_theirs", fileURL("Reference.flac"));
  ASSERT_EQ(pane.script.openPanelsShown.size(), 1u);
  EXPECT_TRUE(pane.script.openPanelsShown[0].nameFilters.join(QLatin1Char(' ')).contains(QStringLiteral("*.wav")));
  EXPECT_TRUE(pane.shows("statusLine"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("statusText"))->text(), talvenLocalized(QStringLiteral("rp_running")));
  EXPECT_FALSE(pane.enabled("cc_run"));
  pane.held = false;
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.runs, 1);
  // Read only after the run has settled, so no other thread is writing to the list.
  EXPECT_EQ(pane.files[0], std::make_pair(folder() + "/Final Mix.wav", folder() + "/Reference.flac"));
  EXPECT_FALSE(pane.shows("statusLine"));
  EXPECT_TRUE(pane.enabled("cc_run"));
  EXPECT_TRUE(pane.enabled("sd_json"));

  // Another file, or the same again, for either slot: a new run, the marking gone at once.
  const struct {
    // The second entry chooses the own file that is already set, and the third repeats the first:
    // the same file counts as a new choice.
    const char* slot;
    QUrl file;
  } again[] = {{"rp_theirs", fileURL("Other Reference.wav")}, {"rp_yours", mix}, {"rp_theirs", fileURL("Other Reference.wav")}};
  for (const auto& each : again) {
    SCOPED_TRACE(each.slot);
    pane.model->markFinding(2);
    ASSERT_EQ(pane.model->marked(), 2);
    const int before = pane.runs;
    pane.held = true;
    pane.choose(each.slot, each.file);
    // Checked while the new run is still held, so it is the choice that clears the marking and not
    // the arriving result.
    EXPECT_EQ(pane.model->marked(), -1);
    for (RefPlusSegmentBlock* block : pane.ownBlocks()) EXPECT_FALSE(block->marked());
    pane.held = false;
    ASSERT_TRUE(pane.settled());
    EXPECT_EQ(pane.runs, before + 1);
    EXPECT_EQ(pane.model->marked(), -1);
  }
  // Run runs again with the same files.
  pane.click("cc_run");
  ASSERT_TRUE(pane.settled());
  // One run from the first pair of files, three from the loop and one from the button.
  EXPECT_EQ(pane.runs, 5);
}

TEST(RefPlusPane, AProfileChangeRerunsOnlyWithBothFilesAndACustomProfileIsMarked) {
  // Declared before the pane, so the picker is filled with the profile in the store, and the pane
  // is gone before the profile is removed again.
  const CustomProfile custom;
  Pane pane(answering(surroundResult()));
  QComboBox& picker = pane.picker();
  EXPECT_EQ(picker.width(), 220);
  const QList<TLVRefProfile>& profiles = TALVENRefProfileStore::shared().profiles();
  ASSERT_EQ(picker.count(), profiles.size());
  for (int i = 0; i < picker.count(); ++i) {
    const TLVRefProfile& p = profiles[i];
    // Profiles that are not built in get a trailing dot in the list, while their stored name stays
    // without it.
    EXPECT_EQ(picker.itemText(i), QString::fromStdString(p.name) + (p.builtIn ? QString() : QStringLiteral(" ·")));
    EXPECT_EQ(picker.itemData(i).toString(), QString::fromStdString(p.id));
  }
  EXPECT_EQ(picker.itemText(picker.findData(QStringLiteral("pane_hall"))), QStringLiteral("Concert Hall ·"));
  EXPECT_EQ(picker.currentData().toString(), QStringLiteral("default"));

  // With one file a change only shows the profile's note.
  pane.model->chooseMine(fileURL("mix.wav"));
  pane.pickProfile(QStringLiteral("pane_hall"));
  EXPECT_EQ(pane.model->profileID(), "pane_hall");
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("profileNote"))->text(),
            QStringLiteral("Wide, quiet and with room for the height channels."));
  QTest::qWait(50);
  EXPECT_EQ(pane.runs, 0);

  // With both files a change runs the comparison again.
  pane.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.runs, 1);
  pane.pickProfile(QStringLiteral("edm_club"));
  EXPECT_EQ(pane.model->profileID(), "edm_club");
  ASSERT_TRUE(pane.settled());
  // Not an exact count: the picker is moved by keys and passes over the profiles in between, each
  // of which may start a run.
  EXPECT_GE(pane.runs, 2);
}

TEST(RefPlusPane, TheHeaderNamesTheOwnLayoutFromThreeChannels) {
  const struct {
    int64_t channels;
    const char* badge;
  } cases[] = {{12, "7.1.4"}, {6, "5.1"}, {4, "4 ch"}, {3, "3 ch"}, {2, ""}, {1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    TLVRefPlusResult r = surroundResult();
    // The fold stays that of a 7.1.4 mix in every case, so a badge taken from it would fail for
    // the smaller counts.
    r.channels = c.channels;
    // A new pane for each case, so no badge is left over from the case before.
    Pane pane(answering(r));
    pane.model->chooseMine(fileURL("mix.wav"));
    pane.model->chooseRef(fileURL("ref.wav"));
    ASSERT_TRUE(pane.settled());
    EXPECT_EQ(pane.badge(), QLatin1String(c.badge));
  }
}

TEST(RefPlusPane, TheOwnSlotIsOutlinedInAccentOnceSetTheReferenceSlotNever) {
  Pane pane(answering(surroundResult()));
  const auto outline = [&pane](const char* slot) {
    const QImage picture = pane.slot(slot)->grab().toImage();
    // The middle of the top row of pixels lies on the outline, away from the corners and the
    // texts.
    return picture.pixelColor(picture.width() / 2, 0);
  };
  const QColor line = outline("rp_yours");
  // While both are empty the slots look alike, which makes this colour the one to compare both
  // with later.
  EXPECT_EQ(outline("rp_theirs"), line);
  pane.model->chooseMine(fileURL("mix.wav"));
  pane.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(pane.settled());
  EXPECT_NE(outline("rp_yours"), line);
  EXPECT_EQ(outline("rp_theirs"), line);
}

TEST(RefPlusPane, ALaneOfSixHundredPointsDrawsTwoSectionsAsTheyLast) {
  // This test has no Pane, so it sets the language for the tooltips itself.
  testenv::BundleLanguage language{QStringLiteral("en")};
  QWidget holder;
  holder.resize(700, 60);
  holder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
  // The holder is the parent and deletes the lane with itself.
  RefPlusSegmentLane& lane = *new RefPlusSegmentLane(true, &holder);
  lane.show();
  lane.resize(600, 26);
  lane.showSegments({segment(0, 10, "mid"), segment(10, 60, "peak")});
  const std::vector<RefPlusSegmentBlock*> blocks = lane.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  // 10 of 60 s on 600 points are 100, drawn as 99; the second block's 500 are drawn as 499 from
  // 100 on.
  EXPECT_EQ(blocks[0]->geometry(), QRect(0, 0, 99, 26));
  EXPECT_EQ(blocks[1]->geometry(), QRect(100, 0, 499, 26));
  EXPECT_EQ(blocks[0]->label(), QStringLiteral("0:00"));
  EXPECT_EQ(blocks[1]->label(), QStringLiteral("0:10"));
  EXPECT_EQ(blocks[0]->toolTip(), QStringLiteral("0:00–0:10 · ") + talvenLocalized(QStringLiteral("rp_state_mid")));
  EXPECT_EQ(blocks[1]->toolTip(), QStringLiteral("0:10–1:00 · ") + talvenLocalized(QStringLiteral("rp_state_peak")));
  // A narrower lane: the first block is 46 wide and unlabelled, then 46.5 and labelled.
  lane.resize(276, 26);
  EXPECT_EQ(blocks[0]->label(), QString());
  lane.resize(279, 26);
  EXPECT_EQ(blocks[0]->label(), QStringLiteral("0:00"));
  // A section of no length is still drawn 3 wide.
  lane.showSegments({segment(0, 0, "empty"), segment(0, 30, "full")});
  // The blocks are asked for again, because the lane has been given new segments.
  EXPECT_EQ(lane.blocks()[0]->width(), 3);
}

TEST(RefPlusPane, ChoosingAFindingMarksItsSectionAndEveryCardOfItAndAnotherProfileRecoloursAtOnce) {
  Pane pane(answering(surroundResult()));
  pane.model->chooseMine(fileURL("mix.wav"));
  pane.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(pane.settled());
  for (const char* shown : {"structureSection", "foldCard", "findingsSection"}) EXPECT_TRUE(pane.shows(shown)) << shown;
  EXPECT_FALSE(pane.shows("nothingBox"));
  EXPECT_EQ(pane.ownBlocks().size(), 4u);
  EXPECT_EQ(pane.part<RefPlusSegmentLane>(QStringLiteral("refLane"))->blocks().size(), 3u);

  std::vector<RefPlusFindingCard*> cards = pane.cards();
  // One card for each note, in the order of the notes.
  ASSERT_EQ(cards.size(), 6u);
  // The second card is of section 2: the third own block and both cards of section 2 are marked.
  QTest::mouseClick(cards[1], Qt::LeftButton);
  EXPECT_EQ(pane.model->marked(), 2);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(pane.ownBlocks()[i]->marked(), i == 2) << i;
  // Cards 1 and 2 both name section 2, so a click on one marks the other as well.
  for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i]->marked(), i == 1 || i == 2) << i;
  // The numbers refer to own sections: the reference lane has a third block too, but it must stay
  // unmarked.
  for (RefPlusSegmentBlock* block : pane.part<RefPlusSegmentLane>(QStringLiteral("refLane"))->blocks())
    EXPECT_FALSE(block->marked());
  // Choosing it again changes nothing; a finding of no section clears the marking.
  QTest::mouseClick(cards[2], Qt::LeftButton);
  EXPECT_EQ(pane.model->marked(), 2);
  // This finding has segment -1.
  QTest::mouseClick(cards[4], Qt::LeftButton);
  EXPECT_EQ(pane.model->marked(), -1);
  for (RefPlusSegmentBlock* block : pane.ownBlocks()) EXPECT_FALSE(block->marked());
  for (RefPlusFindingCard* card : cards) EXPECT_FALSE(card->marked());

  // Only cards with a suggestion show its row.
  EXPECT_TRUE(cards[0]->findChild<QLabel*>(QStringLiteral("suggestion")));
  EXPECT_FALSE(cards[2]->findChild<QLabel*>(QStringLiteral("suggestion")));

  // The fold card under the default profile.
  EXPECT_EQ(pane.tile("rp_f_m_level").value(), QStringLiteral("-2.3 dB"));
  // The gain of 2.8 dB is under the default profile's 3.
  EXPECT_EQ(pane.tile("rp_f_m_bass").severity(), "ok");
  // The true peak of -0.99 is just over -1.
  EXPECT_EQ(pane.tile("dBTP").severity(), "warn");
  EXPECT_EQ(pane.tile("rp_f_m_corr").value(), QStringLiteral("0.73"));
  // A clip shows the failure symbol in "warn": the built-in themes have no "fail".
  RefPlusFoldTile& peak = pane.tile("rp_f_m_peak");
  EXPECT_EQ(peak.severity(), "fail");
  EXPECT_EQ(peak.symbol(), QStringLiteral("xmark.octagon.fill"));
  EXPECT_EQ(peak.valueColour(), themeColor(QStringLiteral("warn")));
  EXPECT_EQ(pane.tile("rp_f_m_level").valueColour(), themeColor(QStringLiteral("textPrimary")));
  EXPECT_EQ(pane.bar("rp_f_bed").value(), QStringLiteral("38%"));
  // The height share of 4.5 reaches the default's 4 and takes its normal colour; the LFE's 15 is
  // over 12 and warns.
  EXPECT_EQ(pane.bar("rp_f_height").track().role(), QStringLiteral("glow"));
  EXPECT_EQ(pane.bar("LFE").track().role(), QStringLiteral("warn"));
  RefPlusShareTrack& bed = pane.bar("rp_f_bed").track();
  // The bar uses the share of 37.6 unrounded, although its text reads 38%.
  EXPECT_NEAR(bed.filled().width(), bed.width() * 0.376, 0.01);

  // The club profile's limits recolour the bass tile and two bars at once, before its run ends.
  pane.held = true;
  pane.pickProfile(QStringLiteral("edm_club"));
  EXPECT_FALSE(pane.model->busy().isEmpty());
  // 2.8 is over the club profile's 2.5. Likewise the height share of 4.5 now falls short of 5 and
  // the LFE's 15 stays under 20, so both bars swap their roles.
  EXPECT_EQ(pane.tile("rp_f_m_bass").severity(), "warn");
  EXPECT_EQ(pane.bar("rp_f_height").track().role(), QStringLiteral("warn"));
  EXPECT_EQ(pane.bar("LFE").track().role(), QStringLiteral("textDim"));
  // Only the verdict changes; the measured figure stays.
  EXPECT_EQ(pane.tile("rp_f_m_bass").value(), QStringLiteral("+2.8 dB"));
  pane.held = false;
  ASSERT_TRUE(pane.settled());
}

TEST(RefPlusPane, EveryFindingCardIsAsTallAsItsWrappedTextsAndThePageScrolls) {
  Pane pane(answering(surroundResult()));
  // Narrower than the usual size, so more of the texts wrap and the page is taller than its
  // window.
  pane.view->resize(900, 600);
  pane.model->chooseMine(fileURL("mix.wav"));
  pane.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(pane.settled());
  // Once the layout requests of the new cards are handled: on a busy machine
  // that can take longer than any fixed wait.
  const auto laidOut = [&pane] {
    // A card is ready when neither it nor any wrapping label in it is lower than its current width
    // demands.
    for (RefPlusFindingCard* card : pane.cards()) {
      if (card->height() < card->heightForWidth(card->width())) return false;
      for (QLabel* text : card->findChildren<QLabel*>())
        if (text->wordWrap() && text->height() < text->heightForWidth(text->width())) return false;
    }
    return true;
  };
  // The result is ignored on purpose: if the time runs out, the checks below say which text is too
  // low.
  testenv::processEventsUntil(laidOut, 10000);
  for (RefPlusFindingCard* card : pane.cards()) {
    EXPECT_GE(card->height(), card->heightForWidth(card->width()));
    for (QLabel* text : card->findChildren<QLabel*>()) {
      if (!text->wordWrap()) continue;
      EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
    }
  }
  // A full share fills its bar exactly.
  TLVRefPlusResult full = surroundResult();
  full.fold->bedShare = 100;
  // Far beyond the whole, to show that the fill stops at the bar's edge just as it does for
  // exactly 100.
  full.fold->heightShare = 250;
  Pane filled(answering(full));
  filled.model->chooseMine(fileURL("mix.wav"));
  filled.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(filled.settled());
  for (const char* bar : {"rp_f_bed", "rp_f_height"}) {
    RefPlusShareTrack& track = filled.bar(bar).track();
    EXPECT_EQ(track.filled(), QRectF(track.rect())) << bar;
  }
  QScrollArea* scroll = pane.part<QScrollArea>(QStringLiteral("refplusScroll"));
  EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST(RefPlusPane, WithoutFindingsOrFoldTheStructureIsFollowedByTheNothingBox) {
  TLVRefPlusResult r = surroundResult();
  r.notes.clear();
  r.fold.reset();
  // Only the reference's sections are gone. The own ones are enough to keep the structure section,
  // whose second lane is then empty.
  r.refs.clear();
  // Two channels need no badge.
  r.channels = 2;
  Pane pane(answering(r));
  pane.model->chooseMine(fileURL("mix.wav"));
  pane.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(pane.settled());
  EXPECT_TRUE(pane.shows("structureSection"));
  EXPECT_FALSE(pane.shows("foldCard"));
  EXPECT_TRUE(pane.shows("nothingBox"));
  EXPECT_TRUE(pane.cards().empty());
  EXPECT_TRUE(pane.part<RefPlusSegmentLane>(QStringLiteral("refLane"))->blocks().empty());
  EXPECT_EQ(pane.badge(), QString());
}

TEST(RefPlusPane, AFailedReferenceShowsTheErrorLineAndKeepsTheReportWhenOwnSectionsExist) {
  TLVRefPlusResult r = surroundResult();
  r.err = "The reference could not be read or is too large to compare.";
  // The own sections, fold and notes stay in the result, as when only the reference failed.
  r.refs.clear();
  Pane pane(answering(r));
  pane.model->chooseMine(fileURL("mix.wav"));
  pane.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(pane.settled());
  EXPECT_TRUE(pane.shows("errorBanner"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("errorText"))->text(), QString::fromStdString(r.err));
  // Hidden because of the error, although the result still holds a fold and findings.
  for (const char* hidden : {"structureSection", "foldCard", "findingsSection"}) EXPECT_FALSE(pane.shows(hidden)) << hidden;
  EXPECT_TRUE(pane.enabled("sd_json"));
  EXPECT_EQ(pane.slot("rp_theirs")->shownText(), QStringLiteral("ref.wav"));

  const std::string report = folder() + "/talven_referenceplus.json";
  QFile::remove(QString::fromStdString(report));
  pane.script.fileAnswers.push_back(QString::fromStdString(report));
  pane.key(Qt::Key_S);
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(pane.script.savePanelsShown[0].proposedName, QStringLiteral("talven_referenceplus.json"));
  // The report holds what the pane hides: four own sections, none of the reference, and the fold
  // with its clip. jq's `-c` prints the array on one line, which allows the comparison as text.
  EXPECT_EQ(testenv::commandOutput(
                "jq -c '[(.segments_mine | length), (.segments_ref | length), .fold.clip_risk, .layout]' '" + report + "'"),
            "[4,0,true,\"7.1.4\"]\n");
  EXPECT_FALSE(pane.shows("warning"));
  // A report that cannot be written says so; a new run takes the line away.
  pane.script.fileAnswers.push_back(QString::fromStdString(folder() + "/missing/folder/report.json"));
  pane.key(Qt::Key_S);
  EXPECT_TRUE(pane.shows("warning"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("warning"))->text(), talvenLocalized(QStringLiteral("tool_report_failed")));
  pane.click("cc_run");
  // Checked before the run has settled: the line goes when the run starts, not when its result
  // arrives.
  EXPECT_FALSE(pane.shows("warning"));
  ASSERT_TRUE(pane.settled());
}

TEST(RefPlusPane, ATextFileIsTakenAndTheProgramsEngineEndsInTheErrorLine) {
  // Runs the program's own engine in place of a made-up answer. The constructor still counts the
  // run and numbers its result, so settled() works as before.
  Pane pane([](const std::string& mine, const std::string& ref, const TLVRefPlusProgress& progress) {
    return runReferencePlus(mine, ref, progress);
  });
  const std::string text = folder() + "/notes.txt";
  testenv::commandOutput("printf 'not audio\\n' > '" + text + "'");
  // A slot takes any dropped file whatever its kind; that it holds no audio only comes out when
  // the comparison reads it.
  ASSERT_TRUE(pane.drop("rp_theirs", {QUrl::fromLocalFile(QString::fromStdString(text))}));
  EXPECT_EQ(pane.slot("rp_theirs")->shownText(), QStringLiteral("notes.txt"));
  // The own file comes second here, and this choice starts the run.
  pane.model->chooseMine(noiseFile("surround.wav", 6));
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.model->res().err, talvenLocalized(QStringLiteral("rp_err_ref")).toStdString());
  EXPECT_TRUE(pane.shows("errorBanner"));
  // The own layout is known although the reference failed, so the badge appears beside the error.
  EXPECT_EQ(pane.badge(), QStringLiteral("5.1"));
  EXPECT_TRUE(pane.enabled("cc_run"));
}

TEST(RefPlusPane, ClearKeepsTheProfileHidesTheBadgeAndAHeldRunNeverShowsItsResult) {
  Pane pane(answering(surroundResult()));
  // Chosen before any file, so it starts no run, and not the default, so that a reset by Clear
  // would be noticed.
  pane.model->setProfileID("orchestral");
  pane.model->chooseMine(fileURL("mix.wav"));
  pane.model->chooseRef(fileURL("ref.wav"));
  ASSERT_TRUE(pane.settled());
  ASSERT_EQ(pane.badge(), QStringLiteral("7.1.4"));
  pane.click("cc_clear");
  EXPECT_EQ(pane.model->profileID(), "orchestral");
  EXPECT_EQ(pane.badge(), QString());
  for (const char* hidden : {"structureSection", "foldCard", "findingsSection", "errorBanner"})
    EXPECT_FALSE(pane.shows(hidden)) << hidden;
  EXPECT_EQ(pane.slot("rp_yours")->shownText(), talvenLocalized(QStringLiteral("rp_drop_slot")));
  for (const char* button : {"cc_clear", "sd_json", "cc_run"}) EXPECT_FALSE(pane.enabled(button)) << button;

  // A run cleared while it is held keeps its status line until it ends, then shows nothing.
  pane.model->chooseMine(fileURL("mix.wav"));
  // Set before the second file, whose choice starts the run that is then cleared.
  pane.held = true;
  pane.model->chooseRef(fileURL("ref.wav"));
  pane.click("cc_clear");
  // Clear does not stop the run; the model stays busy until the answer returns.
  EXPECT_TRUE(pane.shows("statusLine"));
  pane.held = false;
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.finished == pane.runs; }));
  // A separate wait, because a run counts as finished on its own thread before the model has heard
  // of it.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->busy().isEmpty(); }));
  // Leaves time for a late result, which would then show up in the checks below.
  QTest::qWait(100);
  EXPECT_TRUE(pane.model->res().mine.empty());
  EXPECT_EQ(pane.badge(), QString());
  EXPECT_FALSE(pane.shows("structureSection"));
  EXPECT_FALSE(pane.shows("statusLine"));
}

TEST(RefPlusPane, TheProfileButtonsReloadTheStoreOpenTheEditorAndTheFolder) {
  Pane pane(answering(surroundResult()));
  QStringList opened, folders;
  // The hooks stand in for the program's windows and folders and only note what they were asked to
  // open.
  openWindowHook.fill([&opened](const QString& id) { opened << id; });
  openFolderHook.fill([&folders](const QString& path) { folders << path; });

  {
    // Only the file is written, so the picker cannot know the profile until the button is pressed.
    const CustomProfile custom(false);
    EXPECT_EQ(pane.picker().findData(QStringLiteral("pane_hall")), -1);
    pane.click("rp_reload_profiles");
    EXPECT_GE(pane.picker().findData(QStringLiteral("pane_hall")), 0);
  }
  // At the end of the block the file was removed and the store reloaded; the picker follows the
  // store without a click.
  EXPECT_EQ(pane.picker().findData(QStringLiteral("pane_hall")), -1);
  pane.click("pe_title");
  EXPECT_EQ(opened, QStringList{QStringLiteral("profileEditor")});
  pane.click("rp_open_folder");
  EXPECT_EQ(folders, QStringList{TALVENRefProfileStore::profilesFolder()});
  // Each button's name is also the language key of its tooltip.
  for (const char* button : {"rp_reload_profiles", "pe_title", "rp_open_folder"})
    EXPECT_EQ(pane.part<QToolButton>(QLatin1String(button))->toolTip(), talvenLocalized(QLatin1String(button))) << button;
  // The hooks hold references to this test's local lists, so they must be emptied before it
  // returns.
  openWindowHook.clear();
  openFolderHook.clear();
}

}  // namespace refplus_pane_test
