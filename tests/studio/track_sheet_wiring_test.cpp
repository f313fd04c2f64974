// The track sheet as the root wires it: a save or autosave while its search
// filter hides and mutes tracks writes the flags the user set, leaves the
// project clean, and the sheet still filters afterwards.
#include "app/lang.h"
#include "app/window_registry.h"
#include "core/slots.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/test_env.h"
#include "timeline/track_sheet_view.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace track_sheet_wiring_test {

namespace {

// muted and ball_muted of each track as written, in track order.
constexpr char kUserFlags[] = "[.tracks[] | [.muted, .ball_muted]] == [[false,false],[true,false],[false,false]]";

TEST(TrackSheetWiring, WritesDuringTheSearchFilterKeepTheUsersFlags) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  const std::string folder = testenv::scratchFolder("track_sheet_writes");
  auto edit = std::make_unique<EditProject>(makeDetachedEditContext());
  edit->resetProject(QString::fromStdString(folder));
  EditTracks tracks;
  for (const char* name : {"Kick", "Snare", "Vox"}) {
    EditTrack t;
    t.id = name;
    t.name = name;
    t.number = static_cast<int>(tracks.size()) + 1;
    t.type = "spatial_object";
    tracks.push_back(t);
  }
  tracks[1].muted = true;  // the user's own
  edit->setTracks(tracks);

  TALVENWindowRegistry windows{{[&edit] { return edit.get(); }, {}}};
  wireTrackSheet(windows);
  TALVENSceneWindow* window = windows.open(QStringLiteral("trackSheet"));
  ASSERT_NE(window, nullptr);
  auto* sheet = qobject_cast<TrackSheetView*>(window->content());
  ASSERT_NE(sheet, nullptr);
  QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("search")), QStringLiteral("vox"));
  for (const char* key : {"ts_filter_balls", "ts_filter_audio"}) {
    for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
      if (box->text() == localized(QString::fromLatin1(key))) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
  }
  auto filtered = [&edit] {
    const EditTracks& t = edit->tracks();
    return t[0].muted && t[0].ballMuted && t[1].muted && t[1].ballMuted && !t[2].muted && !t[2].ballMuted;
  };
  ASSERT_TRUE(filtered());

  const std::string spatial = folder + "/spatial.json";
  const QString package = QString::fromStdString(testenv::scratchFolder("track_sheet_writes_out") + "/sheet.tlv");
  QString preview;
  const struct {
    const char* name;
    bool dirty;  // before the write; none of them leaves the project dirty
    std::function<void()> write;
    std::function<std::string()> written;  // the command printing the written spatial.json
  } writes[] = {
      {"autosave", true, [&edit] { edit->autosave(); }, [&] { return "cat '" + spatial + "'"; }},
      {"save", true, [&] { ASSERT_TRUE(edit->savePackage(package)); },
       [&] { return "unzip -p '" + package.toStdString() + "' spatial.json"; }},
      // The engine's preview copy of a clean project: the flags taken back and put back are no edit.
      {"preview", false, [&] { preview = edit->exportPreviewPackage().value_or(QString()); },
       [&] { return "unzip -p '" + preview.toStdString() + "' spatial.json"; }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    std::remove(spatial.c_str());
    if (w.dirty) edit->markDirtyAndPush();
    ASSERT_EQ(edit->dirty(), w.dirty);
    w.write();
    EXPECT_EQ(testenv::run("jq -e '" + std::string(kUserFlags) + "' '" + spatial + "' >/dev/null"), 0);
    EXPECT_EQ(testenv::run(w.written() + " | jq -e '" + kUserFlags + "' >/dev/null"), 0);
    EXPECT_FALSE(edit->dirty());
    EXPECT_TRUE(filtered());
    EXPECT_EQ(sheet->findChild<QTableView*>()->model()->rowCount(), 1);
  }

  // Closing the sheet ends the forwarding: the next write changes nothing.
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  edit->markDirtyAndPush();
  edit->autosave();
  EXPECT_EQ(testenv::run("jq -e '" + std::string(kUserFlags) + "' '" + spatial + "' >/dev/null"), 0);
  onBeforeProjectWrite.clear();
  onAfterProjectWrite.clear();
}

}  // namespace

}  // namespace track_sheet_wiring_test
