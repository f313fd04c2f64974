#pragma once
// The export hub's model over a detached project, with scripted panels, the
// reveal and open-URL hooks recorded, the shipped English texts, and helpers
// to start a job and wait for its end. Header only.
#include "core/dialogs.h"
#include "core/jobs.h"
#include "core/player_state.h"
#include "core/reveal.h"
#include "core/open_url.h"
#include "export/export_fixtures.h"
#include "export/hub/export_hub_jobs.h"
#include "export/hub/export_hub_model.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <memory>
#include <string>
#include <vector>

namespace export_test {

inline EditTrack hubTrack(const std::string& type, const std::string& name) {
  EditTrack t;
  t.type = type;
  t.name = name;
  t.filename = name + ".wav";
  t.duration = 1;
  t.volume = 1;
  if (type == "bed") t.bedLabel = "L";
  return t;
}

// `objects` object tracks and `beds` bed tracks.
inline EditTracks hubTracks(int objects, int beds = 0) {
  EditTracks tracks;
  for (int i = 0; i < objects; ++i) tracks.push_back(hubTrack("spatial_object", "o" + std::to_string(i)));
  for (int i = 0; i < beds; ++i) tracks.push_back(hubTrack("bed", "b" + std::to_string(i)));
  return tracks;
}

// The hub's busy and progress changes, in order, the progress with `decimals` digits.
struct Events {
  std::vector<std::string> seen;
  explicit Events(ExportHubModel& hub, int decimals = 2) {
    QObject::connect(&hub, &ExportHubModel::busyChanged,
                     [this](const QString& busy) { seen.push_back("busy:" + busy.toStdString()); });
    QObject::connect(&hub, &ExportHubModel::progChanged, [this, decimals](double prog) {
      seen.push_back("prog:" + testenv::fixedText(prog, decimals));
    });
  }
};

// A writer's progress: 0, 0.5 and 1.
inline void reportThrough(const TALVENProgress& progress) {
  for (const double fraction : {0.0, 0.5, 1.0}) progress(fraction);
}

class HubTest : public ::testing::Test {
 public:
  ScriptedDialogs::Script script;
  testenv::BundleLanguage english{QStringLiteral("en")};
  QStringList revealed;
  std::vector<QUrl> opened;
  std::unique_ptr<EditProject> project = std::make_unique<EditProject>(makeDetachedEditContext());
  std::string dir;

  void SetUp() override {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    revealInFinder.fill([this](const QString& path) { revealed << path; });
    openURLHook.fill([this](const QUrl& url) { opened.push_back(url); });
    dir = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    mixerVolume = 1.0f;
    lastFedTrackCount = -1;
  }
  void TearDown() override {
    setTalvenDialogs(nullptr);
    revealInFinder.clear();
    openURLHook.clear();
    mixerVolume = 1.0f;
    EXPECT_FALSE(jobCancelRequested.load());  // every job ended
  }

  QString destination(const std::string& name) const { return QString::fromStdString(dir + "/" + name); }

  // Waits until the hub's job has ended.
  static void waitIdle(const ExportHubModel& hub) {
    ASSERT_TRUE(testenv::processEventsUntil([&] { return hub.busy().isEmpty(); }));
  }
  // The command with the save panel answered by the file, then the job's end.
  void runToEnd(ExportHubModel& hub, const QString& command, const QString& file) {
    script.fileAnswers.push_back(file);
    hub.runCommand(command);
    EXPECT_FALSE(hub.busy().isEmpty()) << command.toStdString();
    waitIdle(hub);
  }
};

}  // namespace export_test
