// The stem split tools window for scripts/screens.sh, in English and German:
// stem-split-tools.png (measured, two targets chosen) and
// stem-split-tools-export.png (an export under way).
#include "lift/stem_split_tools_view.h"
#include "lift_window_fixture.h"

#include "app/dark_appearance.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

#include <atomic>
#include <thread>

namespace stem_split_screens_test {

using namespace liftfixture;

namespace {

// Clicks through a measurement and an export on scripted services and saves a picture at each of
// the two stages, in the language given. The scan answers at once with fixed figures. The ADM
// writer reports some progress and then waits for a flag, so the export stands still for as long
// as its picture takes.
void pictures(const char* language) {
  Dialogs dialogs(language);
  const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
  EditProject edit{makeDetachedEditContext()};
  EditTracks tracks;
  for (const char* role : {"stem.vocals", "stem.bass", "stem.drums", "stem.other"}) {
    EditTrack t;
    t.type = "spatial_object";
    t.name = role;
    t.role = role;
    t.filename = std::string(role) + ".wav";
    t.duration = 1;
    writeTones(edit.projectDir() + QStringLiteral("/tracks/") + QString::fromStdString(t.filename), 48000, 1, 1);
    tracks.push_back(t);
  }
  edit.setTracks(tracks);
  std::atomic<bool> held{true};
  StemSplitToolsServices services;
  services.scan = [](std::vector<TALVENSpatialScanTrack>, TALVENSpatialScanProgress, TALVENSpatialScanCompletion done) {
    done(-20.4f, -3.1f);
  };
  services.mixerGainDB = [] { return 0.0f; };
  // Runs off the main thread, which goes on drawing while this loop waits; hence the atomic flag.
  // The false at the end says that nothing was written, which no longer matters once the pictures
  // are saved.
  services.adm = [&held](const TALVENNeutralScene&, const std::string&, const std::function<void(double)>& progress) {
    progress(0.4);
    while (held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return false;
  };
  StemSplitToolsView view(std::make_unique<StemSplitToolsModel>(edit, services), {});
  applyDarkAppearance(&view);
  view.resize(560, 860);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QTest::mouseClick(view.findChild<QWidget*>(QStringLiteral("measureButton")), Qt::LeftButton);
  QTest::mouseClick(view.findChild<QWidget*>(QStringLiteral("row_apple")), Qt::LeftButton);
  testenv::saveScreen(view, QStringLiteral("stem-split-tools") + suffix);

  dialogs.script.folderAnswers.push_back(freshFolder("screens_masters"));
  QTest::mouseClick(view.findChild<QWidget*>(QStringLiteral("exportButton")), Qt::LeftButton);
  // The 0.4 reported by the writer counts for one master of several, so the whole run shows less;
  // no progress at all, as before the start, is taken as 0.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view.model().exportProgress().value_or(0) > 0.05; }));
  // A pass of the event loop settles one level of the nested layouts: the
  // panel's lines got their texts in the last one.
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
  view.ensureWidgetVisible(view.findChild<QWidget*>(QStringLiteral("exportProgress")));
  testenv::saveScreen(view, QStringLiteral("stem-split-tools-export") + suffix);
  // Lets the writer go. The export is then waited out, as its thread still reads the flag, a local
  // of this function.
  held = false;
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !view.model().exportProgress(); }, 60000));
}

TEST(StemSplitScreens, Pictures) {
  pictures("en");
  pictures("de");
}

}  // namespace

}  // namespace stem_split_screens_test
