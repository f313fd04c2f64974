// Deleting clips from the timeline's clip menu in a project kept in a folder
// of the user's: a split leaves two clips on one file, so deleting one half
// leaves the file, and the other half still sounds when the project is played
// through the engine and the voice mixer; deleting the last clip on the file
// sends the file to the freedesktop Trash instead of removing it for good.
#include "app/lang.h"
#include "engine/engine_fixture.h"
#include "engine/player_interface.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/float_wav.h"
#include "timeline/clips/clip_row.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/timeline_panel.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace clip_menu_delete_test {

namespace {

using namespace enginetest;

constexpr int kRate = 48000;

class ClipMenuDelete : public EngineTest {
 protected:
  // Runs the entry of the clip's context menu whose text is the key's.
  void fromMenu(const std::string& trackId, const char* key) {
    auto* row = static_cast<TimelineClipRow*>(panel->lanes()->mainRow(trackId));
    ASSERT_NE(row, nullptr) << trackId;
    QTest::mouseClick(row, Qt::RightButton, {}, row->clipRect().center().toPoint());
    ASSERT_NE(row->menu(), nullptr);
    const QString text = localized(QString::fromLatin1(key));
    for (QAction* action : row->menu()->actions())
      if (action->text() == text) return action->trigger();
    FAIL() << key;
  }
  // The largest sample of every output channel over [from, to) seconds.
  static float peakBetween(const RenderPlanes& planes, double from, double to) {
    float peak = 0;
    for (const std::vector<float>& plane : planes)
      for (auto i = static_cast<size_t>(from * kRate); i < static_cast<size_t>(to * kRate); ++i)
        peak = std::max(peak, std::abs(plane[i]));
    return peak;
  }

  void TearDown() override {
    panel.reset();
    edit.reset();
    testenv::clearPlayerTracks();
    EngineTest::TearDown();
  }

  std::unique_ptr<EditProject> edit;
  std::unique_ptr<TimelinePanel> panel;
};

TEST_F(ClipMenuDelete, ASplitHalfGoesAloneAndTheLastClipSendsItsFileToTheTrash) {
  const QString folder = testenv::scratchRoot() + QStringLiteral("/Music/Menu Delete");
  const QString audio = folder + QStringLiteral("/tracks/clip.wav");
  std::vector<float> tone(3 * kRate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.25f * static_cast<float>(std::sin(2 * M_PI * 440 * i / kRate));
  testenv::writeFloatWav(audio.toStdString(), {tone});
  const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/clip.wav");
  const QString trashInfo = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/info/clip.wav.trashinfo");
  QFile::remove(trashed);
  QFile::remove(trashInfo);

  edit = std::make_unique<EditProject>(makeDetachedEditContext());
  edit->resetProject(folder);
  EditTrack t;
  t.id = "trk_clip";
  t.name = "Clip";
  t.type = "spatial_object";
  t.number = 1;
  t.duration = 3;
  t.filename = "clip.wav";
  t.peaks.assign(150, 0.25f);
  edit->setTracks({t});
  edit->setMarkerTime(1);
  panel = std::make_unique<TimelinePanel>(std::make_unique<TimelinePanelModel>(*edit, 0.0, nullptr, true),
                                          TimelinePanelServices{});
  panel->resize(1200, 400);
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));

  fromMenu("trk_clip", "split_clip");
  ASSERT_EQ(edit->tracks().size(), 2u);
  const std::string twin = edit->tracks()[1].id;
  fromMenu("trk_clip", "clip_delete");
  ASSERT_EQ(edit->tracks().size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(audio));

  // The twin (1 s … 3 s on the time axis, from 1 s into the file) still plays,
  // from the clip tables the program shares with the engine.
  trackClipStarts = *edit->context().player.trackClipStarts;
  trackClipTrims = *edit->context().player.trackClipTrims;
  const std::optional<QString> package = edit->exportPreviewPackage();
  ASSERT_TRUE(package);
  ASSERT_TRUE(talvenOpen(package->toStdString()));
  ASSERT_TRUE(talvenPrepare());
  engine().feedVoiceMixer();
  mixer().isPlaying = true;
  mixer().transportRamp = 1.0f;
  const RenderPlanes planes = renderOffline(mixer(), 3 * kRate, 480, 16);
  EXPECT_GT(peakBetween(planes, 1.2, 2.8), 0.01f);
  EXPECT_LT(peakBetween(planes, 0, 0.8), 1e-6f);  // the deleted half is silent

  fromMenu(twin, "clip_delete");
  EXPECT_TRUE(edit->tracks().empty());
  EXPECT_FALSE(QFileInfo::exists(audio));
  EXPECT_TRUE(QFileInfo::exists(trashed));
  QFile info(trashInfo);
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(info.readAll());
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Trash Info]\n"))) << text.toStdString();
  const qsizetype path = text.indexOf(QStringLiteral("\nPath="));
  ASSERT_GE(path, 0) << text.toStdString();
  const QString written = text.mid(path + 6).section(QLatin1Char('\n'), 0, 0);
  EXPECT_EQ(QUrl::fromPercentEncoding(written.toUtf8()), audio);
}

}  // namespace

}  // namespace clip_menu_delete_test
