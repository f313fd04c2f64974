// Batch work opens packages in detached projects on threads of its own while the
// user edits: two such projects open packages on two threads while the edited
// project works on the main thread. Nothing process-wide changes and the session
// folder keeps its files; the ThreadSanitizer pass runs this test too, so any
// value the threads share shows as a race.
#include "core/player_state.h"
#include "project/edit_project.h"
#include "recording_context.h"
#include "support/file_text.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>

namespace detached_open_threads_test {

namespace fs = std::filesystem;

namespace {

// Every file below the folder with its bytes.
std::map<std::string, std::string> filesUnder(const QString& folder) {
  std::map<std::string, std::string> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const std::string path = it.next().toStdString();
    files[path] = readFile(path);
  }
  return files;
}

// The process-wide values a project would reach if it were not detached.
auto processWideValues() {
  return std::make_tuple(trackNames, trackTypes, trackPositions, trackVolumes, trackColors, trackFocus,
                         trackSpreads, trackFades, trackClipStarts, trackClipTrims, trackMotionHeld, bedMap,
                         mixerVolume.load(), globalFocus.load(), snapMarkerTime, foldLawDB, projectWorkStarted,
                         dragRecording, bedLabelConflict);
}

TEST(DetachedOpenThreads, TwoThreadsOpenWhileTheEditedProjectWorks) {
  QDir(editSessionFolder()).removeRecursively();
  const fs::path packages = testenv::scratchFolder("detached_threads");
  ContextRecorder rec;
  EditProject edited(rec.context());
  testenv::writeFloatWav((fs::path(edited.projectDir().toStdString()) / "tracks" / "a.wav").string(),
                         {std::vector<float>(48000, 0.25f)});
  EditTrack track;
  track.name = "A";
  track.filename = "a.wav";
  track.duration = 1;
  edited.setTracks({track});
  const std::pair<std::string, fs::path> opened[] = {{"one", packages / "one.tlv"}, {"two", packages / "two.tlv"}};
  for (const auto& [title, package] : opened) {
    edited.setTitle(title);
    ASSERT_TRUE(edited.savePackage(QString::fromStdString(package.string())));
  }
  edited.setTitle("session");
  ASSERT_TRUE(edited.writeJSONs());
  const auto sessionFiles = filesUnder(editSessionFolder());
  const auto before = processWideValues();

  std::atomic<int> finished{0};
  std::atomic<int> failures{0};
  const auto openRepeatedly = [&](const std::string& title, const fs::path& package) {
    for (int round = 0; round < 4; ++round) {
      EditProject p(makeDetachedEditContext());
      const bool ok = p.openPackageSync(QString::fromStdString(package.string()));
      if (!ok || p.title() != title || p.tracks().size() != 1 || p.projectDir() == editSessionFolder()) ++failures;
    }
    ++finished;
  };
  std::thread first(openRepeatedly, opened[0].first, opened[0].second);
  std::thread second(openRepeatedly, opened[1].first, opened[1].second);
  // The edited project works meanwhile, and the process-wide values are read
  // here, so a write from another thread is a race the sanitizer reports.
  bool changedMeanwhile = false;
  QDeadlineTimer deadline(120000);
  for (int round = 0; finished.load() < 2 && !deadline.hasExpired(); ++round) {
    edited.setTitle("edit " + std::to_string(round));
    edited.markDirtyAndPush();
    changedMeanwhile |= processWideValues() != before;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(changedMeanwhile);
  EXPECT_TRUE(processWideValues() == before);
  EXPECT_EQ(filesUnder(editSessionFolder()), sessionFiles);
}

}  // namespace

}  // namespace detached_open_threads_test
