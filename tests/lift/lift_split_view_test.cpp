// The lift split window with real clicks over a store of its own, a detached
// project and scripted dialogs: each mode's tracks, names and placed positions
// (progress only in the mid/side pass), the source checks, the preset
// preselection, a new project over unsaved work (the quit question, a failed
// render keeping the old tracks), a cancel in the mid/side pass, the count of
// tracks really added, and the private staging folder of a run.
#include "lift/lift_split_config.h"
#include "lift/lift_split_view.h"
#include "lift_window_fixture.h"

#include "app/dark_appearance.h"
#include "app/job_bar.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/slots.h"
#include "import/stem_services.h"
#include "inspector/inspector_rows.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>

namespace lift_split_view_test {

using namespace liftfixture;

namespace {

struct Split {
  explicit Split(std::unique_ptr<TALVENDistributionStore> s = freshStore(), const char* mode = "lr")
      : store(std::move(s)) {
    LiftSplitConfig::shared().setMode(QLatin1String(mode));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new LiftSplitView(
        std::make_unique<LiftSplitModel>(edit, *store, LiftSplitConfig::shared(),
                                         LiftSplitModel::Services{[this](const QString& id) { opened << id; }}),
        &window);
    layout->addWidget(view);
    applyDarkAppearance(&window);
    window.resize(640, 440);
    window.show();
    QCoreApplication::processEvents();
  }

  template <class T = QWidget>
  T* find(const char* name) {
    T* w = view->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  LiftSplitModel& model() { return view->model(); }
  void pick(const QString& file) {
    dialogs.script.fileAnswers.push_back(file);
    click(find(model().srcURL().isEmpty() ? "pickLarge" : "pick"));
  }
  void mode(const char* tag) { click(find<InspectorSegments>("mode")->segment(QLatin1String(tag))); }
  void preset(const char* name) { choose(find<QComboBox>("preset"), QLatin1String(name)); }
  QToolButton* apply() { return find<QToolButton>("apply"); }
  // Splits into the target; waits for the end and its alert.
  void run(const char* target) {
    dialogs.script.alertAnswers.push_back(0);
    const size_t alerts = dialogs.script.alertsShown.size();
    clickMenuItem(apply(), QStringLiteral("lsplit.apply.") + QLatin1String(target));
    ASSERT_TRUE(testenv::processEventsUntil(
        [&] { return !model().busy() && dialogs.script.alertsShown.size() > alerts && !model().result(); }));
  }
  QString lastAlertText() const {
    return dialogs.script.alertsShown.empty() ? QString() : dialogs.script.alertsShown.back().informativeText;
  }
  std::vector<std::string> trackNames() const {
    std::vector<std::string> names;
    for (const EditTrack& track : edit.tracks()) names.push_back(track.name);
    return names;
  }

  Dialogs dialogs;
  std::unique_ptr<TALVENDistributionStore> store;
  EditProject edit{makeDetachedEditContext()};
  QStringList opened;
  QWidget window;
  LiftSplitView* view = nullptr;
};

QString stagingBase() { return talvenTempFolder() + QStringLiteral("lift_staging"); }

QStringList stagedRuns() {
  return QDir(stagingBase()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString tones(const char* name, double rate = 48000, int channels = 2, double seconds = 0.5) {
  static const QString folder = freshFolder("sources");
  return writeTones(folder + QLatin1Char('/') + QLatin1String(name), rate, channels, seconds);
}

// Counts the calls of the program's project-changed slot while it lives.
struct ProjectChanges {
  int count = 0;
  ProjectChanges() { onProjectChanged.fill([this] { ++count; }); }
  ~ProjectChanges() { onProjectChanged.clear(); }
};

}  // namespace

TEST(LiftSplit, EachModeBecomesNamedPlacedTracks) {
  struct Case {
    const char* mode;
    std::vector<std::string> names;
    bool progressMoves;
  };
  const Case cases[] = {{"lr", {"L", "R"}, false},
                        {"ms", {"Mid", "Side L", "Side R"}, true},
                        {"lrms", {"L", "R", "Mid", "Side L", "Side R"}, true}};
  // Four seconds: three blocks of the mid/side renderer.
  const QString source = tones("song.wav", 48000, 2, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Split s;
    ProjectChanges changes;
    s.pick(source);
    s.mode(c.mode);
    EXPECT_EQ(LiftSplitConfig::shared().mode(), QLatin1String(c.mode));
    EXPECT_EQ(s.find<QLabel>("hint")->text(),
              talvenLocalized(QStringLiteral("lsplit.mode.") + QLatin1String(c.mode) + QStringLiteral(".hint")));
    s.preset("Stage 1");
    ASSERT_TRUE(s.apply()->isEnabled());
    std::vector<double> progress;
    QObject::connect(&s.model(), &LiftSplitModel::changed, [&] {
      if (s.model().busy()) progress.push_back(s.model().progress());
    });
    s.run("current");
    EXPECT_EQ(s.trackNames(), c.names);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(s.dialogs.script.alertsShown.back().message, talvenLocalized(QStringLiteral("lsplit.done.title")));
    EXPECT_EQ(s.lastAlertText(), talvenLocalizedFormat(QStringLiteral("lsplit.done"), {qlonglong(c.names.size())}));
    EXPECT_EQ(s.dialogs.script.alertsShown.back().buttons, QStringList{talvenLocalized(QStringLiteral("lsplit.ok"))});
    EXPECT_EQ(std::ranges::any_of(progress, [](double p) { return p > 0 && p < 1; }), c.progressMoves);
    for (const EditTrack& track : s.edit.tracks()) EXPECT_EQ(track.type, "spatial_object") << track.name;
    // The run's stems are gone with its folder; the source stays chosen.
    EXPECT_TRUE(stagedRuns().isEmpty());
    EXPECT_EQ(s.model().srcURL(), source);
    EXPECT_TRUE(s.apply()->isEnabled());
    if (std::string(c.mode) == "lrms") {
      const float want[5][3] = {{-0.338f, 0, 1.826f}, {0.338f, 0, 1.826f}, {0, 0, 0.6f}, {-0.72f, 0.1f, 0.5f},
                                {0.72f, 0.1f, 0.5f}};
      for (size_t i = 0; i < 5; ++i) {
        const EditTrack& track = s.edit.tracks()[i];
        EXPECT_NEAR(track.x, want[i][0], 1e-3) << track.name;
        EXPECT_NEAR(track.y, want[i][1], 1e-3) << track.name;
        EXPECT_NEAR(track.z, want[i][2], 1e-3) << track.name;
      }
    }
  }
}

TEST(LiftSplit, TheSourceIsChecked) {
  Split s;
  EXPECT_GE(s.view->minimumWidth(), 500);
  EXPECT_GE(s.view->minimumHeight(), 380);
  EXPECT_TRUE(s.find("empty")->isVisible());
  EXPECT_FALSE(s.apply()->isEnabled());
  // A cancelled panel changes nothing.
  s.dialogs.script.fileAnswers.push_back(std::nullopt);
  click(s.find("pickLarge"));
  EXPECT_TRUE(s.model().srcURL().isEmpty());
  EXPECT_EQ(s.dialogs.script.openPanelsShown.back().message, talvenLocalized(QStringLiteral("lsplit.pick.msg")));

  const QString text = freshFolder("text") + QStringLiteral("/notes.wav");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not audio");
  file.close();
  struct Case {
    QString file;
    QString error;  // empty: none
  };
  const Case cases[] = {
      {tones("rate441.wav", 44100), talvenLocalizedFormat(QStringLiteral("lsplit.err.samplerate"), {44.1})},
      {tones("mono.wav", 48000, 1), talvenLocalizedFormat(QStringLiteral("lsplit.err.notstereo"), {1})},
      {tones("six.wav", 48000, 6), talvenLocalizedFormat(QStringLiteral("lsplit.err.notstereo"), {6})},
      {text, talvenLocalized(QStringLiteral("lsplit.err.unreadable"))},
      {tones("good.wav"), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    s.pick(c.file);
    EXPECT_TRUE(s.find("formName")->isVisible());
    EXPECT_EQ(s.find<QLabel>("formName")->text(), QFileInfo(c.file).fileName());
    EXPECT_EQ(s.find<QLabel>("sourceName")->text(), QFileInfo(c.file).fileName());
    EXPECT_EQ(s.find("errorRow")->isVisible(), !c.error.isEmpty());
    EXPECT_EQ(s.model().srcErr().value_or(QString()), c.error);
    if (!c.error.isEmpty()) {
      EXPECT_EQ(s.find<QLabel>("error")->text(), c.error);
    }
    EXPECT_EQ(s.apply()->isEnabled(), c.error.isEmpty());
  }
  EXPECT_EQ(talvenLocalizedFormat(QStringLiteral("lsplit.err.samplerate"), {44.1}),
            talvenLocalized(QStringLiteral("lsplit.err.samplerate")).replace(QStringLiteral("%1"), QStringLiteral("44.1")));

  // The preview plays the source through the program's preview service; the
  // preset button opens the editor.
  std::vector<std::string> previewed;
  stemServices.previewStem = [&previewed](const std::string& path) { previewed.push_back(path); };
  click(s.find("preview"));
  stemServices.previewStem = nullptr;
  EXPECT_EQ(previewed, std::vector<std::string>{s.model().srcURL().toStdString()});
  click(s.find("editDistributions"));
  EXPECT_EQ(s.opened, QStringList{"distEditor"});
}

TEST(LiftSplit, ThePresetIsPreselected) {
  // "Stereo Base" for left/right when stored. "M/S Lift" for mid/side cannot
  // be stored here (a name with "/" is no file name), so mid/side takes the
  // first stored name, as it does when neither is stored.
  const QString folder = freshFolder("named") + QStringLiteral("/distributions");
  QDir().mkpath(folder);
  TLVDistributionPreset preset = builtInDistributions().front();
  preset.name = "Stereo Base";
  QFile out(folder + QStringLiteral("/Stereo Base.json"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray::fromStdString(*encodeDistributionPreset(preset)));
  out.close();
  {
    Split s(std::make_unique<TALVENDistributionStore>(folder), "lr");
    EXPECT_EQ(s.model().presetName(), "Stereo Base");
    EXPECT_EQ(s.find<QComboBox>("preset")->currentText(), "Stereo Base");
  }
  {
    Split s(std::make_unique<TALVENDistributionStore>(folder), "ms");
    EXPECT_EQ(s.model().presetName(), "Cluster 1");
    // A choice made stays when the mode changes.
    s.preset("Orbit 2");
    s.mode("lr");
    EXPECT_EQ(s.model().presetName(), "Orbit 2");
  }
  // No presets stored (the folder cannot be made): nothing chosen, nothing to split.
  const QString blocked = freshFolder("blocked") + QStringLiteral("/file");
  QFile blocker(blocked);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Split empty(std::make_unique<TALVENDistributionStore>(blocked + QStringLiteral("/distributions")));
  EXPECT_TRUE(empty.store->available().isEmpty());
  empty.pick(tones("good.wav"));
  EXPECT_TRUE(empty.model().presetName().isEmpty());
  EXPECT_FALSE(empty.apply()->isEnabled());
}

TEST(LiftSplit, ANewProjectIsMadeOnlyOnceTheStemsExist) {
  Split s;
  const QString source = tones("fresh.wav");
  s.pick(source);
  s.run("current");
  ASSERT_EQ(s.trackNames(), (std::vector<std::string>{"L", "R"}));
  const std::string firstId = s.edit.tracks().front().id;
  s.edit.markDirty();

  // The quit question comes first on unsaved work; its cancel starts nothing.
  std::vector<bool> answers{false, true, true};
  int asked = 0;
  onQuitGuard.fill([&] { return answers[static_cast<size_t>(asked++)]; });
  clickMenuItem(s.apply(), QStringLiteral("lsplit.apply.new"));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(s.model().busy());

  // A render that fails keeps the old tracks.
  ASSERT_TRUE(QFile::remove(source));
  s.run("new");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(s.lastAlertText(), talvenLocalized(QStringLiteral("lsplit.err.failed")));
  EXPECT_EQ(s.edit.tracks().size(), 2u);
  EXPECT_EQ(s.edit.tracks().front().id, firstId);

  // Once the stems exist the project is cleared: only the new tracks.
  tones("fresh.wav");
  s.run("new");
  onQuitGuard.clear();
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(s.trackNames(), (std::vector<std::string>{"L", "R"}));
  EXPECT_NE(s.edit.tracks().front().id, firstId);
}

TEST(LiftSplit, ACancelInTheMidSidePassAddsNothingAndLeavesNoStems) {
  Split s;
  s.pick(tones("long.wav", 48000, 2, 30));
  s.mode("lrms");
  bool pressed = false;
  QObject::connect(&s.model(), &LiftSplitModel::changed, [&] {
    // The first progress comes from the mid/side renderer.
    if (!pressed && s.model().busy() && s.model().progress() > 0) {
      pressed = true;
      s.view->jobBar().requestCancel();  // the job bar's cancel button
    }
  });
  clickMenuItem(s.apply(), QStringLiteral("lsplit.apply.current"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !s.model().busy(); }));
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(s.edit.tracks().empty());
  EXPECT_TRUE(s.dialogs.script.alertsShown.empty());
  EXPECT_FALSE(s.model().result());
  EXPECT_TRUE(stagedRuns().isEmpty());
  EXPECT_FALSE(jobCancelRequested.load());
}

TEST(LiftSplit, StagingIsPrivateAndTheCountIsOfTracksAdded) {
  Split s;
  s.pick(tones("private.wav", 48000, 2, 4));
  s.mode("ms");
  // While the mid/side renderer runs, the run's folder and its parent are the user's alone.
  std::vector<mode_t> modes;
  QObject::connect(&s.model(), &LiftSplitModel::changed, [&] {
    if (!modes.empty() || !s.model().busy() || s.model().progress() <= 0) return;
    for (const QString& path : {stagingBase(), stagingBase() + QLatin1Char('/') + stagedRuns().value(0)}) {
      struct stat info {};
      EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
      modes.push_back(info.st_mode & 0777);
    }
  });
  // The project's "tracks" is a file: no stem can be imported, and the count says 0.
  const QString tracks = s.edit.projectDir() + QStringLiteral("/tracks");
  QDir(tracks).removeRecursively();
  QFile blocker(tracks);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  s.run("current");
  EXPECT_EQ(modes, (std::vector<mode_t>{0700, 0700}));
  EXPECT_TRUE(s.edit.tracks().empty());
  EXPECT_EQ(s.lastAlertText(), talvenLocalizedFormat(QStringLiteral("lsplit.done"), {0}));
  EXPECT_TRUE(stagedRuns().isEmpty());

  // A link planted where the staging folder belongs is refused: the run fails
  // and nothing is written where it points.
  const QString elsewhere = freshFolder("elsewhere");
  ASSERT_TRUE(QDir(stagingBase()).removeRecursively());
  ASSERT_TRUE(QFile::link(elsewhere, stagingBase()));
  s.run("current");
  EXPECT_EQ(s.lastAlertText(), talvenLocalized(QStringLiteral("lsplit.err.failed")));
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  EXPECT_TRUE(QFileInfo(stagingBase()).isSymLink());
  ASSERT_TRUE(QFile::remove(stagingBase()));
}

}  // namespace lift_split_view_test
