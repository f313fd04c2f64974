// The stem split tools window driven with the mouse over a project of three
// generated stems: a vibe places the tracks, announces the change once and
// drops the measurement; a measurement (a scripted scan) shows the loudness
// with the mixer gain, none when nothing is measurable; an export of two
// targets in both formats writes four masters that unzip and mediainfo accept
// and four notes, leaves the project's volumes, file and dirty flag alone and
// ends with its count; a silent mixer scales the package's volumes by 1e-6;
// a target that cannot be written is named at the end and gets no note.
#include "lift/stem_split_tools_view.h"
#include "lift_window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "core/player_state.h"
#include "core/reveal.h"
#include "core/slots.h"
#include "lift/vibe_bar.h"
#include "project/dist_preset_library.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

namespace stem_split_tools_test {

using namespace liftfixture;

namespace {

struct Panel {
  Dialogs dialogs;
  EditProject edit{makeDetachedEditContext()};
  std::vector<std::vector<TALVENSpatialScanTrack>> scans;
  float lufs = -20.4f, peak = -3.0f, mixerDB = 0;
  bool holdScan = false;  // keep the completion for later, as a scan still running
  TALVENSpatialScanCompletion held;
  int projectChanges = 0;
  QStringList opened, revealed;
  std::unique_ptr<StemSplitToolsView> view;

  Panel() {
    const QString tracks = edit.projectDir() + QStringLiteral("/tracks");
    EditTracks list;
    const char* roles[] = {"stem.vocals", "stem.bass", "stem.drums"};
    for (int i = 0; i < 3; ++i) {
      EditTrack t;
      t.type = "spatial_object";
      t.name = roles[i];
      t.role = roles[i];
      t.filename = "stem" + std::to_string(i) + ".wav";
      t.volume = 0.5f + 0.1f * float(i);
      t.duration = 1;
      writeTones(tracks + QLatin1Char('/') + QString::fromStdString(t.filename), 48000, 1, 1);
      list.push_back(t);
    }
    edit.setTracks(list);
    onProjectChanged.fill([this] { ++projectChanges; });
    revealInFinder.fill([this](const QString& path) { revealed << path; });
    StemSplitToolsServices services;
    services.scan = [this](std::vector<TALVENSpatialScanTrack> rows, TALVENSpatialScanProgress progress,
                           TALVENSpatialScanCompletion completion) {
      scans.push_back(rows);
      progress(0.5);
      if (holdScan)
        held = [completion, empty = rows.empty(), l = lufs, p = peak](float, float) {
          completion(empty ? -70 : l, empty ? -120 : p);
        };
      else
        completion(rows.empty() ? -70 : lufs, rows.empty() ? -120 : peak);
    };
    services.mixerGainDB = [this] { return mixerDB; };
    view = std::make_unique<StemSplitToolsView>(std::make_unique<StemSplitToolsModel>(edit, services),
                                                [this](const QString& id) { opened << id; });
    view->resize(560, 900);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  ~Panel() {
    view.reset();
    onProjectChanged.clear();
    revealInFinder.clear();
  }
  template <class W = QWidget>
  W* part(const QString& name) const {
    auto* found = view->findChild<W*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
  }
  void click(const QString& name) const {
    auto* w = part(name);
    view->ensureWidgetVisible(w);
    QTest::mouseClick(w, Qt::LeftButton);
  }
  QString measuredText() const {
    auto* label = part<QLabel>(QStringLiteral("measuredLabel"));
    return label->isVisible() ? label->text() : QString();
  }
  bool waitForExportEnd() {
    return testenv::processEventsUntil([this] { return !view->model().exportProgress(); }, 60000);
  }
};

TEST(StemSplitTools, AVibePlacesTheStemsAndDropsTheMeasurement) {
  Panel panel;
  panel.click(QStringLiteral("measureButton"));
  EXPECT_EQ(panel.measuredText(), QStringLiteral("-20.4 LUFS"));
  ASSERT_EQ(panel.scans.size(), 1u);
  ASSERT_EQ(panel.scans[0].size(), 3u);
  EXPECT_EQ(panel.scans[0][1].url,
            std::filesystem::canonical(panel.edit.projectDir().toStdString() + "/tracks/stem1.wav").string());
  EXPECT_FLOAT_EQ(panel.scans[0][2].gain, 0.7f);

  const EditTracks before = panel.edit.tracks();
  panel.click(QStringLiteral("genre.pop"));
  EXPECT_EQ(panel.projectChanges, 1);
  EXPECT_EQ(panel.measuredText(), QString());
  EXPECT_FALSE(panel.view->model().measured());
  int moved = 0;
  for (size_t i = 0; i < before.size(); ++i)
    moved += before[i].x != panel.edit.tracks()[i].x || before[i].z != panel.edit.tracks()[i].z;
  EXPECT_GT(moved, 0);

  panel.click(QStringLiteral("stemsplit_dist"));
  EXPECT_EQ(panel.opened, QStringList{QStringLiteral("distEditor")});

  // A vibe chosen while a measurement runs: that measurement no longer describes the project.
  panel.holdScan = true;
  panel.click(QStringLiteral("measureButton"));
  EXPECT_GT(panel.view->model().measureProgress(), 0.0);
  panel.click(QStringLiteral("genre.rock"));
  EXPECT_EQ(panel.view->model().measureProgress(), 0.0);
  panel.held(0, 0);
  EXPECT_FALSE(panel.view->model().measured());
  EXPECT_EQ(panel.measuredText(), QString());
}

TEST(StemSplitTools, MeasuringAddsTheMixerGainAndAnEmptyProjectMeasuresNothing) {
  Panel panel;
  panel.mixerDB = -6;
  panel.click(QStringLiteral("measureButton"));
  EXPECT_EQ(panel.measuredText(), QStringLiteral("-26.4 LUFS"));
  EXPECT_FLOAT_EQ(panel.view->model().measuredTP(), -9.0f);
  panel.mixerDB = -120;
  panel.click(QStringLiteral("measureButton"));
  EXPECT_EQ(panel.measuredText(), QStringLiteral("-140.4 LUFS"));

  // A track whose file name leads out of the tracks folder is not read.
  EditTracks outside = panel.edit.tracks();
  writeTones(panel.edit.projectDir() + QStringLiteral("/outside.wav"), 48000, 1, 1);
  outside.push_back(outside.back());
  outside.back().id = newTrackID();
  outside.back().filename = "../outside.wav";
  panel.edit.setTracks(outside);
  panel.click(QStringLiteral("measureButton"));
  EXPECT_EQ(panel.scans.back().size(), 3u);

  EditTracks off = panel.edit.tracks();
  for (EditTrack& t : off) t.enabled = false;
  panel.edit.setTracks(off);
  panel.mixerDB = 0;
  panel.click(QStringLiteral("measureButton"));
  EXPECT_TRUE(panel.scans.back().empty());
  EXPECT_EQ(panel.measuredText(), QString());
  EXPECT_FLOAT_EQ(panel.view->model().measuredTP(), -120.0f);
}

TEST(StemSplitTools, ExportOfTwoTargetsInBothFormatsLeavesTheProjectAsItWas) {
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  ASSERT_TRUE(testenv::toolInstalled("mediainfo"));
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  Panel panel;
  const QString folder = freshFolder("masters");
  const std::vector<float> volumes = {0.5f, 0.6f, 0.7f};
  const auto file = panel.edit.currentFileURL();
  const bool dirty = panel.edit.dirty();
  panel.click(QStringLiteral("measureButton"));
  panel.click(QStringLiteral("row_apple"));
  panel.dialogs.script.folderAnswers.push_back(folder);
  std::vector<double> seen;
  QObject::connect(&panel.view->model(), &StemSplitToolsModel::changed, [&] {
    if (const auto p = panel.view->model().exportProgress()) seen.push_back(*p);
  });
  panel.click(QStringLiteral("exportButton"));
  ASSERT_TRUE(panel.waitForExportEnd());
  EXPECT_EQ(panel.part<QLabel>(QStringLiteral("exportEnd"))->text(), QStringLiteral("4 masters written."));
  EXPECT_EQ(panel.revealed, QStringList{folder});
  // Each package starts at its quarter; the run only goes forward.
  for (double mark : {0.25, 0.75}) EXPECT_NE(std::find(seen.begin(), seen.end(), mark), seen.end()) << mark;
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  for (const char* name : {"lift_atmos_-18LUFS", "lift_apple_-16LUFS"}) {
    const std::string base = folder.toStdString() + "/" + name;
    EXPECT_EQ(testenv::commandOutput("unzip -tq '" + base + ".tlv' >/dev/null && echo ok"), "ok\n") << name;
    // mediainfo reads the ADM objects: the profile's master bed and the three stems, 10 + 3 channels.
    EXPECT_EQ(testenv::commandOutput("mediainfo --Output=JSON '" + base + ".wav' | jq -r '.media.track[] | "
                                     "select(.\"@type\" == \"Audio\") | [.extra.Metadata_Format[0:3], "
                                     ".extra.NumberOfObjects, .Channels] | join(\" \")'"),
              "ADM 4 13\n")
        << name;
    // Its note names the channels ffprobe reads and the bed and objects that hold them.
    EXPECT_EQ(testenv::commandOutput("jq -r '.audio.channels, .audio.channel_layout' '" + base + ".wav.json'"),
              testenv::commandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=channels "
                                     "-of default=nw=1:nk=1 '" + base + ".wav'") +
                  "10-ch bed + 3 objects (9.1.6)\n")
        << name;
    EXPECT_TRUE(std::filesystem::exists(base + ".wav.json"));
    EXPECT_TRUE(std::filesystem::exists(base + ".tlv.json"));
  }
  // The package carries the trim (atmos: +2.4 dB) on every volume; the project keeps its own.
  const std::string spatial = testenv::commandOutput("unzip -p '" + folder.toStdString() +
                                                     "/lift_atmos_-18LUFS.tlv' spatial.json | jq -c '[.tracks[].initial_volume]'");
  EXPECT_EQ(spatial.substr(0, 6), "[0.659") << spatial;
  for (size_t i = 0; i < volumes.size(); ++i) EXPECT_FLOAT_EQ(panel.edit.tracks()[i].volume, volumes[i]);
  EXPECT_EQ(panel.edit.currentFileURL(), file);
  EXPECT_EQ(panel.edit.dirty(), dirty);
}

TEST(StemSplitTools, ASilentMixerScalesThePackageAndAMasterThatCannotBeWrittenIsNamed) {
  Panel panel;
  panel.click(QStringLiteral("measureButton"));
  // A cancelled folder panel changes nothing.
  panel.dialogs.script.folderAnswers.push_back(std::nullopt);
  panel.click(QStringLiteral("exportButton"));
  EXPECT_FALSE(panel.view->model().exportProgress());
  EXPECT_TRUE(panel.part<QLabel>(QStringLiteral("exportEnd"))->isHidden());

  // The mixer silenced after the measurement; the ADM master's name taken by a folder.
  panel.mixerDB = -120;
  const QString folder = freshFolder("silent");
  ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("lift_atmos_-18LUFS.wav")));
  panel.dialogs.script.folderAnswers.push_back(folder);
  panel.click(QStringLiteral("exportButton"));
  EXPECT_TRUE(panel.part(QStringLiteral("exportProgress"))->isVisible());
  EXPECT_FALSE(panel.part(QStringLiteral("targetView"))->isEnabled());
  ASSERT_TRUE(panel.waitForExportEnd());
  EXPECT_EQ(panel.part<QLabel>(QStringLiteral("exportEnd"))->text(), QStringLiteral("Not written: lift_atmos_-18LUFS.wav"));
  EXPECT_FALSE(std::filesystem::exists(folder.toStdString() + "/lift_atmos_-18LUFS.wav.json"));
  EXPECT_TRUE(std::filesystem::exists(folder.toStdString() + "/lift_atmos_-18LUFS.tlv.json"));
  // The package was written, so the folder is shown.
  EXPECT_EQ(panel.revealed, QStringList{folder});
  // Volumes × the trim (+2.4 dB) × 0.000001, in millionths.
  EXPECT_EQ(testenv::commandOutput("unzip -p '" + folder.toStdString() +
                                   "/lift_atmos_-18LUFS.tlv' spatial.json | jq -c '[.tracks[].initial_volume * 1e9 | round]'"),
            "[659,791,923]\n");
  EXPECT_EQ(testenv::commandOutput("jq -c .measured.mixer_gain_db '" + folder.toStdString() + "/lift_atmos_-18LUFS.tlv.json'"),
            "-120\n");
  EXPECT_TRUE(panel.part(QStringLiteral("targetView"))->isEnabled());
}

}  // namespace

}  // namespace stem_split_tools_test
